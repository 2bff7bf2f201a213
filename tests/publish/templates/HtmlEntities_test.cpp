// The character-entity pass: every character of the list and what it becomes, and
// the text it must leave alone.

#include "publish/templates/HtmlEntities.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs the character-entity pass on a copy of the page and returns it, so a test can compare the
// result with the text it started from. One test covers the whole list of replaced characters, one
// their replacement within running text, and one the characters that must come through unchanged.
QString entities(QString page) {
    htmlentities::processInternationalCharacters(page);
    return page;
}

TEST(HtmlEntities, EveryCharacterOfTheListBecomesItsReference) {
    // U+00A1 to U+00FF without the soft hyphen and the multiplication sign, in order.
    const QString latin1 = QString::fromUtf8(
        "¡¢£¤¥¦§¨©ª«¬"
        "®¯°±²³´µ¶·¸¹"
        "º»¼½¾¿ÀÁÂÃÄÅ"
        "ÆÇÈÉÊËÌÍÎÏÐÑ"
        "ÒÓÔÕÖØÙÚÛÜÝÞ"
        "ßàáâãäåæçèéê"
        "ëìíîïðñòóôõö"
        "÷øùúûüýþÿ");
    // U+00A1 to U+00FF are 95 codes; less the two left out, 93 remain. This catches a character
    // lost from the literal before the long comparison does.
    ASSERT_EQ(latin1.size(), 93);
    EXPECT_EQ(
        entities(latin1),
        QStringLiteral("&#161;&#162;&#163;&#164;&#165;&#166;&#167;&#168;&#169;&#170;&#171;&#172;"
                       "&#174;&#175;&#176;&#177;&#178;&#179;&#180;&#181;&#182;&#183;&#184;&#185;"
                       "&#186;&#187;&#188;&#189;&#190;&#191;&#192;&#193;&#194;&#195;&#196;&#197;"
                       "&#198;&#199;&#200;&#201;&#202;&#203;&#204;&#205;&#206;&#207;&#208;&#209;"
                       "&#210;&#211;&#212;&#213;&#214;&#216;&#217;&#218;&#219;&#220;&#221;&#222;"
                       "&#223;&#224;&#225;&#226;&#227;&#228;&#229;&#230;&#231;&#232;&#233;&#234;"
                       "&#235;&#236;&#237;&#238;&#239;&#240;&#241;&#242;&#243;&#244;&#245;&#246;"
                       "&#247;&#248;&#249;&#250;&#251;&#252;&#253;&#254;&#255;"));
    // The long dashes take the numbers of the old Windows code page, not their own.
    EXPECT_EQ(entities(QString::fromUtf8("\u2013\u2014")), QStringLiteral("&#150;&#151;"));
}

TEST(HtmlEntities, ReplacesInPlaceWithinText) {
    struct Case {
        const char* name;
        const char* page;
        const char* text;
    };
    // The last case shows that an ampersand is not itself replaced: the reference already there
    // stays &#233; and does not become &amp;#233;.
    const std::vector<Case> cases = {
        {"an accented word", "caf\u00e9", "caf&#233;"},
        {"a sign", "\u00a9 2009", "&#169; 2009"},
        {"the last of the range", "\u00ff", "&#255;"},
        {"the first of the range", "\u00a1Hola!", "&#161;Hola!"},
        {"an en dash between numbers", "10\u201312", "10&#150;12"},
        {"an em dash between words", "wet\u2014windy", "wet&#151;windy"},
        {"every copy", "\u00e9t\u00e9 \u00e9t\u00e9", "&#233;t&#233; &#233;t&#233;"},
        {"beside references already there", "&#233;\u00e9&amp;", "&#233;&#233;&amp;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(entities(QString::fromUtf8(c.page)), QString::fromUtf8(c.text));
    }
}

TEST(HtmlEntities, LeavesEverythingElseAlone) {
    struct Case {
        const char* name;
        const char* page;
    };
    // The table keeps only a pointer into this array, so the array must outlive the loop and must
    // not change after constData() is taken.
    QByteArray ascii;
    // Starts at 1 because the page is read as a zero-terminated string: a 0 at the front would
    // make it empty and test nothing.
    for (int c = 1; c < 128; ++c) ascii += static_cast<char>(c);
    // The cases sit right beside what is replaced: U+00A0 is one below the range, U+0100 one above
    // it, and U+2012 and U+2015 enclose the two long dashes.
    const std::vector<Case> cases = {
        {"an empty page", ""},
        {"ASCII, controls and markup included", ascii.constData()},
        {"references and markup", "<p class=\"x\">&amp; &lt; &#233; &#150;</p>"},
        {"the multiplication sign", "5 \u00d7 3"},
        {"the soft hyphen", "wea\u00adther"},
        {"the no-break space", "12\u00a0mm"},
        {"just above the range", "\u0100\u0152\u20ac"},
        {"the dashes beside the long ones", "\u2010\u2011\u2012\u2015\u2212"},
        {"characters beyond 16 bits", "\U0001F327\U0001F308"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString page = QString::fromUtf8(c.page);
        EXPECT_EQ(entities(page), page);
    }
}

}  // namespace
