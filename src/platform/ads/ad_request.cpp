/*
 * Checks and collects the parts of an advert request. The builder's setters write straight into
 * the request it holds and return the builder; input that fails a check is left out, so the value
 * set before it stays and the chain goes on.
 */
#include "platform/ads/ad_request.h"

#include "platform/core/log.h"

namespace aranea::advert {
namespace {

bool valid_date(const Date& d) {
    static constexpr int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d.year < 1900 || d.year > 2100 || d.month < 1 || d.month > 12 || d.day < 1) return false;
    // The table gives February 29 days, and the leap test below rejects the 29th in other years:
    // 2000 passes, 1900 and 2100 do not. The month was range-checked above, so the index holds.
    if (d.day > days[d.month - 1]) return false;
    bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    return !(d.month == 2 && d.day == 29 && !leap);
}

}  // namespace

std::string AdRequest::extra(const std::string& key) const {
    auto it = extras_.find(key);
    return it == extras_.end() ? std::string() : it->second;
}

AdRequest::Builder& AdRequest::Builder::add_keyword(const std::string& keyword) {
    if (!keyword.empty()) request_.keywords_.push_back(keyword);
    return *this;
}

AdRequest::Builder& AdRequest::Builder::set_gender(Gender g) {
    request_.gender_ = g;
    return *this;
}

AdRequest::Builder& AdRequest::Builder::set_birthday(Date d) {
    if (valid_date(d)) request_.birthday_ = d;
    else core::log_warning("advert", "request birthday " + std::to_string(d.year) + "-" + std::to_string(d.month) +
                                         "-" + std::to_string(d.day) + " is not a date; left out");
    return *this;
}

AdRequest::Builder& AdRequest::Builder::tag_for_child_directed_treatment(bool child_directed) {
    request_.child_directed_ = child_directed;
    return *this;
}

AdRequest::Builder& AdRequest::Builder::add_extra(const std::string& key, const std::string& value) {
    if (key.empty()) core::log_warning("advert", "request extra without a key; left out");
    else request_.extras_[key] = value;
    return *this;
}

}  // namespace aranea::advert
