/*
 * Maps the category box's texts to the numbers that engine definitions key their Categories
 * sections by. The fixed array numbers 137 texts by position, and two extra texts reuse existing
 * numbers. Both lookups are built once, on first use, in function-local statics: a text-to-number
 * map for categoryNumber and a list of all texts for categoryTexts. The map keys are string_views
 * of string literals, which live for the whole program.
 */
#include "engines/category_numbers.h"

#include <unordered_map>

namespace halvex {

namespace {

// Numbered from 0 in this order.
const char* const kNumbered[kCategoryNumbers] = {
    "Arts & Entertainment => General",
    "Arts & Entertainment => Books",
    "Arts & Entertainment => Dance",
    "Arts & Entertainment => Events",
    "Arts & Entertainment => Fashion",
    "Arts & Entertainment => Games",
    "Arts & Entertainment => Magazines",
    "Arts & Entertainment => Movies",
    "Arts & Entertainment => Music",
    "Arts & Entertainment => Restaurants",
    "Arts & Entertainment => Television",
    "Automotive => General",
    "Automotive => Audio",
    "Automotive => Insurance",
    "Automotive => Rental",
    "Automotive => Clubs",
    "Automotive => Maintenance",
    "Automotive => Sports",
    "Business => General",
    "Business => Accounting",
    "Business => Banking",
    "Business => Consultants",
    "Business => Economics",
    "Business => Employment",
    "Business => Finance",
    "Business => Insurance",
    "Business => Law",
    "Business => Mail Order",
    "Business => Supplies",
    "Communications => General",
    "Communications => Advertising",
    "Communications => Consultants",
    "Communications => Media",
    "Communications => Public Relations",
    "Communications => Publishers",
    "Communications => Telecommunications",
    "Computer => Consultants",
    "Computer => Hardware",
    "Computer => Internet",
    "Computer => Multimedia",
    "Computer => Services",
    "Computer => Software",
    "Computer => Supplies",
    "Computer => Training",
    "Computer => Web Hosting",
    "Computer => Web Design",
    "Consumer => General",
    "Consumer => Antiques",
    "Consumer => Appliances",
    "Consumer => Art",
    "Consumer => Children",
    "Consumer => Clothing",
    "Consumer => Electronics",
    "Consumer => Flowers and Gardening",
    "Consumer => Food and Beverage",
    "Consumer => Furniture",
    "Consumer => Goods",
    "Consumer => Health Care",
    "Consumer => Household",
    "Consumer => Insurance",
    "Consumer => Mail Order",
    "Consumer => Music",
    "Consumer => Services",
    "Education => General",
    "Education => Adult",
    "Education => College",
    "Education => Consultants",
    "Education => Distance",
    "Education => Preschool",
    "Education => Supplies",
    "Education => Vocational",
    "Government => General",
    "Manufacturing => General",
    "Manufacturing => Agriculture",
    "Manufacturing => Chemical",
    "Manufacturing => Construction",
    "Manufacturing => Electronic",
    "Manufacturing => Food",
    "Manufacturing => Furniture",
    "Manufacturing => Instruments",
    "Manufacturing => Machinery",
    "Manufacturing => Metals",
    "Manufacturing => Mining",
    "Manufacturing => Oil and Gas",
    "Manufacturing => Paper",
    "Manufacturing => Pharmaceutical",
    "Manufacturing => Printing",
    "Manufacturing => Textile",
    "Medical => General",
    "Medical => Clinics",
    "Medical => Dental",
    "Medical => Hospitals",
    "Medical => Insurance",
    "Medical => Laboratories",
    "Medical => Nursing",
    "Medical => Research",
    "Medical => Supplies",
    "Medical => Veterinary",
    "Military => General",
    "Miscellaneous",
    "Personal",
    "Real Estate => General",
    "Real Estate => Agents",
    "Real Estate => Architecture",
    "Real Estate => Brokers",
    "Real Estate => Commercial",
    "Real Estate => Construction",
    "Real Estate => Maintenance and Repair",
    "Real Estate => Mortgages",
    "Real Estate => Rentals",
    "Real Estate => Residential",
    "Technology => General",
    "Technology => Consultants",
    "Technology => Engineering",
    "Technology => Research",
    "Technology => Science",
    "Technology => Services",
    "Transportation = General",  // one "=", as the category file has it
    "Transportation => Airline",
    "Transportation => Airplanes (Small)",
    "Transportation => Automobile",
    "Transportation => Boats",
    "Transportation => Bus",
    "Transportation => Helecopter",
    "Transportation => Insurance",
    "Transportation => Motorcycles",
    "Transportation => Services",
    "Transportation => Shipping",
    "Transportation => Supplies",
    "Transportation => Trains",
    "Transportation => Trucks",
    "Travel => General",
    "Travel => Airlines",
    "Travel => Associations",
    "Travel => Car Rentals",
    "Travel => Cruises and Excursions",
    "Travel => Hotels",
};

// Two travel texts were added after the list was numbered; engines file
// them under the numbers of two communications texts.
struct Reused {
    // A literal, so the map's string_view key can point at it.
    const char* text;
    // The shared number: 30 and 31 are the positions of "Communications => Advertising" and
    // "Communications => Consultants".
    int number;
};
// Appended after the numbered texts in categoryTexts, so the box lists them last.
const Reused kReused[] = {
    {"Travel => Publications", 30},
    {"Travel => Agents", 31},
};

// emplace keeps the first entry for a key, so if a text were listed twice the first number would
// win.
const std::unordered_map<std::string_view, int>& numberByText() {
    static const std::unordered_map<std::string_view, int> m = [] {
        std::unordered_map<std::string_view, int> r;
        // The number is the array position, so "Automotive => General", the twelfth entry, gets
        // 11.
        for (int i = 0; i < kCategoryNumbers; ++i) r.emplace(kNumbered[i], i);
        for (const Reused& x : kReused) r.emplace(x.text, x.number);
        return r;
    }();
    return m;
}

}  // namespace

// Built on first call: the 137 numbered texts, then the two reused ones, 139 in all. A text's
// index equals its number only for the first 137.
const std::vector<std::string>& categoryTexts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> r(std::begin(kNumbered), std::end(kNumbered));
        for (const Reused& x : kReused) r.emplace_back(x.text);
        return r;
    }();
    return texts;
}

// A miss returns previous unchanged. For example, categoryNumber("Travel => Agents", 5) gives 31,
// but an unknown text or one with extra spaces gives 5.
int categoryNumber(std::string_view text, int previous) {
    const auto& m = numberByText();
    auto it = m.find(text);
    return it == m.end() ? previous : it->second;
}

}  // namespace halvex
