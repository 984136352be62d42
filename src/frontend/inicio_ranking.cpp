// Inicio: the ranking download, the cache rebuild, and the ranking panel with its zone tabs.
#include <algorithm>
#include <string>

#include "frame/check_internet.h"
#include "frontend/inicio.h"
#include "frontend/item_r.h"
#include "platform/core/device.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/http/client.h"
#include "platform/ui/image.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/text.h"
#include "ranking/cache_rebuild.h"
#include "ranking/ranking_cache.h"
#include "ranking/ranking_document.h"
#include "ranking/ranking_protocol.h"
#include "platform/http/encoding.h"

namespace aranea::frontend {
namespace {

constexpr const char* kWhere = "ranking";

bool online() {
    auto* ci = frame::CheckInternet::HayInternet;
    return ci && ci->siinternet;
}

// While this is true the connectivity answer is still open and a false from online() is not final,
// so callers test this first.
bool checking() {
    auto* ci = frame::CheckInternet::HayInternet;
    return ci && ci->checking();
}

void set_text(const Inicio::TextRef& t, std::string s) {
    if (t) t->text = std::move(s);
}

// The embedded service (and any other on loopback) is out of reach of a browser elsewhere.
bool on_loopback(const std::string& base) {
    size_t host = base.find("://");
    host = host == std::string::npos ? 0 : host + 3;
    for (const char* h : {"127.", "localhost", "[::1]"})
        if (base.compare(host, std::char_traits<char>::length(h), h) == 0) return true;
    return false;
}

}  // namespace

// Shows the no-internet panel when the connection is known to be absent. While the check is still
// running the request is accepted anyway, and poll_download settles it later.
void Inicio::actualizar() {
    // The steps stay in their order (connectivity answer, then the download, then the rebuild
    // flag), but each waits in the background instead of stopping the menu's frames.
    if (!checking() && !online()) {
        CerrarPanel();
        PanelAbierto = "PanelnoInternet";
        AbrirPanel();
        return;
    }
    // Lowered until poll_download has a new body in E_jsonAux, so a flag left from an earlier
    // download is not taken for this one.
    swactualizar = false;
    download_.request();
    poll_download();
}

// Advances the download by one step without blocking. The lambda gives an empty optional while
// connectivity is unknown, and false when there is no CheckInternet at all. An offline outcome
// opens the panel; a document outcome hands the body to Actualizar_tabla through E_jsonAux.
void Inicio::poll_download() {
    // Sampled before the poll so that the loading text is cleared once, on the change from busy to
    // idle. Clearing it on every idle call would also wipe "No score to show".
    const bool was_busy = download_.busy();
    std::string body;
    auto outcome = download_.poll(world().system<http::Client>(), [] {
        auto* ci = frame::CheckInternet::HayInternet;
        return ci ? ci->known() : std::optional<bool>(false);
    }, body);
    switch (outcome) {
        case ranking::RankingDownload::Outcome::offline:
            CerrarPanel();
            PanelAbierto = "PanelnoInternet";
            AbrirPanel();
            break;
        case ranking::RankingDownload::Outcome::document:
            E_jsonAux = std::move(body);
            swactualizar = true;
            break;
        default: break;
    }
    if (download_.busy()) set_text(Text_mesage, "Loading" + download_.dots(world().time().real_time()));
    else if (was_busy) set_text(Text_mesage, "");
}

void Inicio::Actualizar_tabla() {
    auto opened = ranking::RankingCache::open();
    if (!opened) return;
    db::Database& db = opened.value();
    E_datajson = E_jsonAux;  // the reader unescapes the body before it parses it
    E_jsonAux.clear();
    ranking::CacheRebuild::Outcome done = ranking::CacheRebuild::rebuild_now(db, E_datajson);
    E_datajson.clear();
    db.close();
    if (!done.complete) core::log_warning(kWhere, "rebuild stopped: " + done.why);
    if (done.ok) show_rebuilt(done.stored);
}

void Inicio::start_rebuild() {
    // A rebuild still running finishes first; the newer body waits for the next frame.
    if (rebuild_.running()) {
        swactualizar = true;
        return;
    }
    if (rebuild_.start(std::move(E_jsonAux))) E_jsonAux.clear();
}

void Inicio::poll_rebuild() {
    auto done = rebuild_.poll();
    if (!done) return;
    if (!done->complete) core::log_warning(kWhere, "rebuild stopped: " + done->why);
    if (done->ok) show_rebuilt(done->stored);
}

void Inicio::show_rebuilt(size_t stored) {
    for (ObjectRef& row : itemsRanking)
        if (row) world().destroy(row.get());
    itemsRanking.clear();
    for (ObjectRef* spare : {&rankingTop_, &rankingBottom_})
        if (*spare) world().destroy(spare->get());
    rankingCount = 0;
    rankingLines_.clear();
    if (itemRanking && gridRanking) {
        // Only the rows in view exist; two stand-ins take the height of the rest, so the list
        // scrolls as if every row were there and a frame costs the same for any player count.
        core::Object* parent = &gridRanking->object();
        rankingCount = stored;
        auto spare = [&](const char* name) {
            core::Object* o = world().create(name, parent);
            o->add<ui::RectTransform>()->set_anchored({0.5f, 1}, {0, 0}, {0, 0});
            o->set_active(false);
            return o;
        };
        rankingTop_ = spare("RankingAbove");
        const size_t pool = std::min(stored, ranking_pool);
        itemsRanking.reserve(pool);
        for (size_t i = 0; i < pool; ++i) {
            core::Object* row = world().instantiate(*itemRanking, glm::vec3(0), glm::quat(1, 0, 0, 0), parent);
            itemsRanking.emplace_back(row);
        }
        rankingBottom_ = spare("RankingBelow");
        if (scrollRectRanking) {
            std::weak_ptr<core::Component> self = weak_self();
            scrollRectRanking->on_moved = [self] {
                if (auto me = self.lock()) static_cast<Inicio&>(*me).place_ranking_rows();
            };
        }
        place_ranking_rows(true);
    }
}

void Inicio::EntrarRanking() {
    if (checking()) {   // not known yet: the download waits for the answer
        actualizar();
        return;
    }
    if (!online()) {
        CerrarPanel();
        PanelAbierto = "PanelnoInternet";
        AbrirPanel();
        return;
    }
    contarEntrada();
    if (itemsRanking.empty()) {
        actualizar();
        return;
    }
    CerrarPanel();
    PanelAbierto = "Panelranking";
    AbrirPanel();
    const std::string base = ranking::base_address();
    if (BotonWebRanking) BotonWebRanking->set_active(!base.empty() && !on_loopback(base));
    generalC0();
}

void Inicio::VerEnLaWeb() {
    const std::string base = ranking::base_address();
    if (base.empty() || on_loopback(base)) return;
    std::string url = base + "/zone/" + std::to_string(zona_mostrada + 1);
    if (nombre_valido(nickname)) url += "?q=" + http::percent_encode(nickname);
    core::Device::open_url(url);
}

void Inicio::SalirRanking() {
    CerrarPanel();
    Principal();
}

// Gives the chosen tab sprite 1 and the others sprite 0, then loads the zone. With fewer than two
// sprites the tabs keep their look, but the zone still loads.
void Inicio::generalC(int tab) {
    ImageRef* tabs[] = {&cBoton1, &cBoton2, &cBoton3, &cBoton4, &cBoton5};
    for (int i = 0; i < 5; ++i) {
        ImageRef& t = *tabs[i];
        if (t && campo_select.size() >= 2) t->sprite = campo_select[i == tab ? 1 : 0];
    }
    camposeleccionado(tab);
}

void Inicio::camposeleccionado(int id) {
    zona_mostrada = id;
    set_text(Text_mesage, "");
    for (TextRef* t : {&nombre1, &nombre2, &nombre3}) set_text(*t, "");
    for (ImageRef* a : {&avatar1, &avatar2, &avatar3})
        if (*a) (*a)->sprite = avatar_sprite(0);

    auto opened = ranking::RankingCache::open();
    if (!opened) return;
    db::Database& db = opened.value();

    bool display = false;
    size_t k = 0;
    rankingLines_.clear();
    TextRef* top_names[] = {&nombre1, &nombre2, &nombre3};
    ImageRef* top_avatars[] = {&avatar1, &avatar2, &avatar3};
    core::Status s = ranking::RankingCache::query_zone(db, id, [&](const ranking::RankingRow& row) {
        const size_t zone = size_t(id);
        if (row.points[zone] >= 1) display = true;
        if (!display) return true;
        if (k < 3) {
            set_text(*top_names[k], row.name);
            if (*top_avatars[k]) (*top_avatars[k])->sprite = avatar_sprite(int(row.avatar));
        }
        if (k < rankingCount)
            rankingLines_.push_back({row.name, int(k + 1), avatar_sprite(int(row.avatar)),
                                     medal_sprite(ranking::medal_for_trophies(row.trophies[zone]))});
        ++k;
        return true;
    });
    if (!s) core::log_warning(kWhere, "zone display: " + s.why());
    if (scrollRectRanking) scrollRectRanking->set_vertical_normalized_position(1.0f);
    place_ranking_rows(true);
    if (k == 0) set_text(Text_mesage, "No score to show");
    db.close();
}

void Inicio::place_ranking_rows(bool force) {
    if (itemsRanking.empty() || !gridRanking || !itemRanking) return;
    auto* grid_rt = gridRanking->object().get<ui::RectTransform>();
    auto* row_rt = itemRanking->get<ui::RectTransform>();
    if (!grid_rt || !row_rt) return;
    const float pitch = row_rt->size_delta.y + gridRanking->spacing;
    if (pitch <= 0) return;
    // The content is anchored at the top of the view: its offset is how far the list scrolled.
    const float scrolled = std::max(0.0f, grid_rt->anchored_position.y - gridRanking->padding.top);
    const size_t pool = itemsRanking.size();
    size_t first = std::min(size_t(scrolled / pitch), rankingCount - pool);
    if (!force && first == rankingFirst_) return;
    rankingFirst_ = first;
    auto stand_in = [&](ObjectRef& o, size_t rows) {
        if (!o) return;
        if (auto* rt = o->get<ui::RectTransform>())
            rt->size_delta.y = float(rows) * pitch - gridRanking->spacing;
        o->set_active(rows > 0);
    };
    stand_in(rankingTop_, first);
    stand_in(rankingBottom_, rankingCount - first - pool);
    for (size_t i = 0; i < pool; ++i) {
        if (!itemsRanking[i]) continue;
        auto* r = itemsRanking[i]->get<ItemR>();
        if (!r) continue;
        const size_t at = first + i;
        if (at < rankingLines_.size()) {
            const RankingLine& line = rankingLines_[at];
            r->Nombre = line.name;
            r->ind = line.ind;
            r->icon = line.icon;
            r->pos = line.medal;
        } else {
            // Past the zone's last score no row shows: a zone nobody scored in shows only its notice.
            r->Nombre.clear();
            r->ind = 0;
            r->icon = nullptr;
            r->pos = nullptr;
        }
        r->Iniciar();
        itemsRanking[i]->set_active(at < rankingLines_.size());
    }
}

}  // namespace aranea::frontend
