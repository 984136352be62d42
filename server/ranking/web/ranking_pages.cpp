#include "server/ranking/web/ranking_pages.h"

#include <algorithm>

#include "server/ranking/web/html_text.h"

namespace aranea::ranking_server::web {
namespace {

const char* const kMedalNames[] = {"No medal", "Bronze medal", "Silver medal", "Gold medal"};

std::string view_title(int view) {
    return view == kTrophyView ? "Trophies" : "Zone " + std::to_string(view + 1);
}

void head(std::string& out, const std::string& title, const std::string& style) {
    out += "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
           "<meta name=\"referrer\" content=\"no-referrer\"><title>";
    append_text(out, title);
    out += " · Aranea ranking</title><link rel=\"stylesheet\" href=\"";
    append_text(out, style);
    out += "\"></head><body><div class=\"wrap\"><header class=\"top\"><a class=\"title\" href=\"/\">ARANEA</a>"
           "<p class=\"sub\">Online ranking</p></header>";
}

void tabs(std::string& out, int current) {
    out += "<nav class=\"tabs\" aria-label=\"Rankings\">";
    for (int v = 0; v < kViews; ++v) {
        out += "<a href=\"" + view_path(v) + "\"";
        if (v == current) out += " aria-current=\"page\"";
        out += '>';
        out += v == kTrophyView ? std::string("Trophies") : "<span class=\"wide\">Zone </span>" + std::to_string(v + 1);
        out += "</a>";
    }
    out += "</nav>";
}

void search(std::string& out, int view, const std::string& query) {
    out += "<form class=\"search\" role=\"search\" method=\"get\" action=\"" + view_path(view) +
           "\"><input type=\"search\" name=\"q\" dir=\"auto\" maxlength=\"64\" autocomplete=\"off\" "
           "placeholder=\"Find a player\" aria-label=\"Player name\" value=\"";
    append_text(out, query);
    out += "\"><button type=\"submit\">Find</button></form>";
}

void name_link(std::string& out, const std::string& name) {
    out += "<a dir=\"auto\" href=\"";
    append_text(out, player_path(name));
    out += "\">";
    append_text(out, name);
    out += "</a>";
}

void flag(std::string& out) {
    // The ranking keeps no flag per player yet: every row shows the "no flag" picture.
    out += "<span class=\"fl f0\" role=\"img\" aria-label=\"No flag\"></span>";
}

void avatar(std::string& out, int64_t index) {
    int64_t a = std::clamp<int64_t>(index, 0, kMaxAvatar);
    out += "<span class=\"av a" + std::to_string(a) + "\" role=\"img\" aria-label=\"Avatar " + std::to_string(a) +
           "\"></span>";
}

void medal(std::string& out, int m) {
    out += "<span class=\"medal m" + std::to_string(m) + "\" role=\"img\" aria-label=\"" + kMedalNames[m] +
           "\" title=\"" + kMedalNames[m] + "\"></span>";
}

std::string page_link(int view, int page) {
    return view_path(view) + (page > 1 ? "?page=" + std::to_string(page) : "");
}

void pager(std::string& out, int view, int page, int pages) {
    if (pages <= 1) return;
    out += "<nav class=\"pages\" aria-label=\"Pages\">";
    auto item = [&](int p, const std::string& label, const char* rel) {
        if (p == page) {
            out += "<span aria-current=\"page\">" + label + "</span>";
            return;
        }
        out += "<a href=\"" + page_link(view, p) + "\"";
        if (rel) out += std::string(" rel=\"") + rel + "\"";
        out += ">" + label + "</a>";
    };
    if (page > 1) item(page - 1, "&lsaquo;", "prev");
    // First, last and the pages around this one.
    int last_shown = 0;
    for (int p = 1; p <= pages; ++p) {
        bool show = p == 1 || p == pages || (p >= page - 2 && p <= page + 2);
        if (!show) continue;
        if (last_shown && p > last_shown + 1) out += "<span>&hellip;</span>";
        item(p, std::to_string(p), nullptr);
        last_shown = p;
    }
    if (page < pages) item(page + 1, "&rsaquo;", "next");
    out += "</nav>";
}

void foot(std::string& out) {
    out += "<p class=\"foot\">Best score per zone; equal scores are ordered by trophies. "
           "Medals: bronze from 3 trophies, silver from 6, gold from 11.</p></div></body></html>\n";
}

}  // namespace

std::string view_path(int view) {
    return view == kTrophyView ? "/trophies" : "/zone/" + std::to_string(view + 1);
}

std::string player_path(const std::string& name) { return "/player/" + url_component(name); }

std::string render_board(const RankingBoard& board, const BoardPage& p, const std::string& style) {
    const auto& order = board.order(p.view);
    const bool anyone = board.anyone(p.view);
    std::string out;
    out.reserve(4096 + kRowsPerPage * 420);
    std::string title = view_title(p.view);
    if (p.page > 1) title += ", page " + std::to_string(p.page);
    head(out, title, style);
    tabs(out, p.view);
    search(out, p.view, p.query);
    out += "<main>";
    if (!p.note.empty()) {
        out += "<p class=\"note\" role=\"status\">";
        append_text(out, p.note);
        out += "</p>";
    }
    if (!anyone) {
        out += "<p class=\"note\">";
        out += p.view == kTrophyView ? "No trophies to show" : "No score to show";
        out += "</p></main>";
        foot(out);
        return out;
    }
    const char* unit = p.view == kTrophyView ? "trophies" : "points";
    if (p.page == 1) {
        out += "<section class=\"podium\" aria-label=\"Podium\">";
        for (size_t k = 0; k < 3 && k < order.size(); ++k) {
            const Entry& e = board.entries()[order[k]];
            out += "<div class=\"place p" + std::to_string(k + 1) + "\">";
            medal(out, 3 - int(k));
            avatar(out, e.avatar);
            out += "<span class=\"name\">";
            name_link(out, e.name);
            out += "</span><span class=\"pts\">" + std::to_string(view_value(e, p.view)) + " " + unit + "</span></div>";
        }
        out += "</section>";
    }
    out += "<table class=\"board\"><caption class=\"sub\">";
    out += view_title(p.view);
    out += "</caption><colgroup><col class=\"c-rank\"><col class=\"c-flag\"><col class=\"c-av\"><col>"
           "<col class=\"c-pts\"><col class=\"c-medal\"></colgroup><thead><tr><th>#</th><th></th><th></th>"
           "<th>Name</th><th>";
    out += p.view == kTrophyView ? "Trophies" : "Points";
    out += "</th><th></th></tr></thead><tbody>";
    const size_t from = size_t(p.page - 1) * kRowsPerPage;
    const size_t to = std::min(order.size(), from + kRowsPerPage);
    for (size_t k = from; k < to; ++k) {
        const uint32_t i = order[k];
        const Entry& e = board.entries()[i];
        const bool me = p.marked && *p.marked == i;
        out += me ? "<tr id=\"me\" class=\"me\" aria-current=\"true\">" : "<tr>";
        out += "<td class=\"rank\">" + std::to_string(k + 1) + "</td><td>";
        flag(out);
        out += "</td><td>";
        avatar(out, e.avatar);
        out += "</td><td class=\"name\">";
        name_link(out, e.name);
        out += "</td><td class=\"pts\">" + std::to_string(view_value(e, p.view)) + "</td><td>";
        medal(out, medal_for_trophies(view_trophies(e, p.view)));
        out += "</td></tr>";
    }
    out += "</tbody></table></main>";
    pager(out, p.view, p.page, board.pages(p.view));
    foot(out);
    return out;
}

std::string render_player(const RankingBoard& board, uint32_t entry, const std::string& style) {
    const Entry& e = board.entries()[entry];
    std::string out;
    head(out, e.name, style);
    tabs(out, -1);
    out += "<main><section class=\"player\">";
    avatar(out, e.avatar);
    out += "<div><h1 dir=\"auto\">";
    append_text(out, e.name);
    out += "</h1>";
    flag(out);
    out += "</div></section><table class=\"board\"><colgroup><col><col class=\"c-pts\"><col class=\"c-pts\">"
           "<col class=\"c-pts\"><col class=\"c-medal\"></colgroup><thead><tr><th>Ranking</th><th>Place</th>"
           "<th>Points</th><th>Trophies</th><th></th></tr></thead><tbody>";
    for (int v = 0; v < kViews; ++v) {
        const uint32_t place = board.place(v, entry);
        out += "<tr><td class=\"name\"><a href=\"" + view_path(v) + "?q=";
        append_text(out, url_component(e.name));
        out += "\">" + view_title(v) + "</a></td><td class=\"rank\">";
        out += board.anyone(v) ? std::to_string(place + 1) : std::string("&ndash;");
        out += "</td><td class=\"pts\">";
        int64_t points = 0;
        if (v == kTrophyView) for (int64_t x : e.points) points += x;
        else points = e.points[size_t(v)];
        out += std::to_string(points) + "</td><td class=\"pts\">" + std::to_string(view_trophies(e, v)) + "</td><td>";
        medal(out, medal_for_trophies(view_trophies(e, v)));
        out += "</td></tr>";
    }
    out += "</tbody></table></main>";
    foot(out);
    return out;
}

std::string render_message(const std::string& heading, const std::string& text, const std::string& style) {
    std::string out;
    head(out, heading, style);
    tabs(out, -1);
    out += "<main><section class=\"note\"><h1>";
    append_text(out, heading);
    out += "</h1><p dir=\"auto\">";
    append_text(out, text);
    out += "</p></section></main>";
    foot(out);
    return out;
}

}  // namespace aranea::ranking_server::web
