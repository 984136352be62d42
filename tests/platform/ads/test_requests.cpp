// The request builder: what a request carries, in the order it was built, and what it refuses.
#include <gtest/gtest.h>

#include "platform/ads/ad_request.h"

using aranea::advert::AdRequest;
using aranea::advert::Date;
using aranea::advert::Gender;

// An untouched builder gives no keywords, an unknown gender and no birthday, so a setting left out
// can be told from one that was made.
TEST(AdRequestBuilder, CarriesEverySettingAndOnlyAnNpaExtraMakesItNonPersonalised) {
    AdRequest plain = AdRequest::Builder().build();
    EXPECT_TRUE(plain.keywords().empty());
    EXPECT_EQ(plain.gender(), Gender::unknown);
    EXPECT_FALSE(plain.birthday().has_value());
    EXPECT_FALSE(plain.child_directed().has_value());
    EXPECT_FALSE(plain.non_personalised());

    AdRequest::Builder b;
    // The empty keyword is dropped and the others keep their order, so three calls leave two
    // keywords.
    b.add_keyword("games").add_keyword("").add_keyword("action").set_gender(Gender::female);
    // Tagging with false differs from not tagging: child_directed() then holds a value, which is
    // false, where the plain request holds none.
    b.set_birthday({1980, 1, 1}).tag_for_child_directed_treatment(false);
    AdRequest r = b.build();
    EXPECT_EQ(r.keywords(), (std::vector<std::string>{"games", "action"}));
    EXPECT_EQ(r.gender(), Gender::female);
    ASSERT_TRUE(r.birthday().has_value());
    EXPECT_EQ(*r.birthday(), (Date{1980, 1, 1}));
    ASSERT_TRUE(r.child_directed().has_value());
    EXPECT_FALSE(*r.child_directed());
    EXPECT_FALSE(r.non_personalised());

    // The built request is a snapshot: later builder steps do not reach it.
    b.add_extra("npa", "1");
    EXPECT_FALSE(r.non_personalised());
    // The builder stays usable after build(), and the extra added above shows in the next request.
    EXPECT_TRUE(b.build().non_personalised());
}

TEST(AdRequestBuilder, NpaCountsOnlyWithTheValueOneAndTheLastValueWins) {
    // A list of pairs, not a map, because order and repeated keys matter: npa=1 then npa=0 ends
    // false, the reverse ends true.
    struct Case { std::vector<std::pair<std::string, std::string>> extras; bool npa; };
    const Case cases[] = {
        {{{"npa", "1"}}, true},
        {{{"npa", "0"}}, false},
        {{{"npa", ""}}, false},
        {{{"NPA", "1"}}, false},
        {{{"npa", "1"}, {"npa", "0"}}, false},
        {{{"npa", "0"}, {"npa", "1"}}, true},
        {{{"", "1"}}, false},
    };
    for (const Case& c : cases) {
        AdRequest::Builder b;
        for (auto& [k, v] : c.extras) b.add_extra(k, v);
        AdRequest r = b.build();
        // The failure message reads extras[0], so a new case needs at least one extra.
        EXPECT_EQ(r.non_personalised(), c.npa) << "extras " << c.extras.size() << " first " << c.extras[0].first
                                               << "=" << c.extras[0].second;
        EXPECT_EQ(r.extras().count(""), 0u) << "an extra without a key is left out";
    }
}

TEST(AdRequestBuilder, ImpossibleBirthdaysAreLeftOut) {
    // February 29 is refused for 1981 but accepted for 1980 and 2000, which are leap years. The
    // last entry is a real calendar day, so only its year can rule it out.
    const Date bad[] = {{1980, 0, 1}, {1980, 13, 1}, {1980, 2, 30}, {1981, 2, 29}, {1980, 4, 31}, {1980, 1, 0}, {1800, 1, 1}};
    for (const Date& d : bad) {
        AdRequest r = AdRequest::Builder().set_birthday(d).build();
        EXPECT_FALSE(r.birthday().has_value()) << d.year << "-" << d.month << "-" << d.day;
    }
    const Date good[] = {{1980, 2, 29}, {2000, 2, 29}, {1980, 12, 31}, {1980, 1, 1}};
    for (const Date& d : good) {
        AdRequest r = AdRequest::Builder().set_birthday(d).build();
        ASSERT_TRUE(r.birthday().has_value()) << d.year << "-" << d.month << "-" << d.day;
        EXPECT_EQ(*r.birthday(), d);
    }
    // A bad date after a good one keeps the good one.
    AdRequest kept = AdRequest::Builder().set_birthday({1990, 5, 5}).set_birthday({1990, 2, 31}).build();
    // ASSERT ends the test here, as dereferencing an empty optional on the next line would be
    // undefined.
    ASSERT_TRUE(kept.birthday().has_value());
    EXPECT_EQ(*kept.birthday(), (Date{1990, 5, 5}));
}
