// Advert requests: what a banner or interstitial load asks for, built step by step.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace aranea::advert {

enum class Gender { unknown, male, female };

struct Date {
    int year = 1970, month = 1, day = 1;
    bool operator==(const Date&) const = default;
};

class AdRequest {
public:
    class Builder;

    const std::vector<std::string>& keywords() const { return keywords_; }
    Gender gender() const { return gender_; }
    const std::optional<Date>& birthday() const { return birthday_; }
    // Set when the request was tagged for (true) or not for (false) child-directed treatment.
    const std::optional<bool>& child_directed() const { return child_directed_; }
    // Extra network parameters by key ("npa" and the like).
    const std::map<std::string, std::string>& extras() const { return extras_; }
    std::string extra(const std::string& key) const;
    // The request asks for non-personalised adverts (extra "npa" is "1").
    bool non_personalised() const { return extra("npa") == "1"; }

private:
    std::vector<std::string> keywords_;
    Gender gender_ = Gender::unknown;
    std::optional<Date> birthday_;
    std::optional<bool> child_directed_;
    std::map<std::string, std::string> extras_;
};

class AdRequest::Builder {
public:
    // Each setter returns the builder so steps chain; a later call of the same setter wins
    // (keywords accumulate, empty ones are ignored).
    Builder& add_keyword(const std::string& keyword);
    Builder& set_gender(Gender g);
    // An impossible date (month 13, day 0...) is ignored with a warning.
    Builder& set_birthday(Date d);
    Builder& tag_for_child_directed_treatment(bool child_directed);
    // An empty key is ignored with a warning.
    Builder& add_extra(const std::string& key, const std::string& value);
    AdRequest build() const { return request_; }

private:
    AdRequest request_;
};

}  // namespace aranea::advert
