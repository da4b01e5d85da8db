/*
 * Fixes the behaviour of the text search helpers, from splitting, counting and cutting to
 * harvesting addresses and yes-or-no checks. Many tests loop over a table of inputs and expected
 * results and print the input on failure, so a new case is one more row. Texts beyond ASCII pass
 * through u(), which decodes the literals as UTF-8. The random helpers accept a source of draws:
 * scripted sources make exact results checkable, while the built-in source is tested only for the
 * properties its results must have.
 */
#include "toolkit/TextSearch.h"

#include <gtest/gtest.h>
#include <set>

using namespace toolkit;

namespace {
QString u(const char *s)
{
    return QString::fromUtf8(s);
}
} // namespace

TEST(TextSearch, SplittingCountsEveryPiece)
{
    // The count is one more than the separators found from the left without overlap: "a,b,,c" has
    // three commas and four pieces, and "aaa" cut at "aa" leaves "" and "a". An empty text or an
    // empty separator counts 0, not 1.
    struct Case {
        const char *text, *separator;
        qint64 count;
    } cases[] = {
        {"a,b,,c", ",", 4}, {"abc", ",", 1},  {",", ",", 2},       {"", ",", 0},
        {"abc", "", 0},     {"aaa", "aa", 2}, {"a--b--", "--", 3},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NthCount(u(c.text), u(c.separator)), c.count) << c.text << " / " << c.separator;

    EXPECT_EQ(NthString("a,b,,c", ",", 0), "a");
    EXPECT_EQ(NthString("a,b,,c", ",", 2), "");
    EXPECT_EQ(NthString("a,b,,c", ",", 3), "c");
    EXPECT_EQ(NthString("aaa", "aa", 1), "a");
    // Past the last piece and below 0: the empty text, never a crash.
    EXPECT_EQ(NthString("a,b", ",", 2), "");
    EXPECT_EQ(NthString("a,b", ",", 1000000), "");
    EXPECT_EQ(NthString("a,b", ",", -1), "");
    // The separator is matched with its case, so "a" is not found and piece 0 is the whole text.
    EXPECT_EQ(NthString("A,b", "a", 0), "A,b");
}

TEST(TextSearch, CountingOccurrences)
{
    // This count ignores case, for accented letters too, and does not overlap: after the match at
    // 0, "aaa" has just one letter left.
    struct Case {
        const char *needle, *text;
        qint32 count;
    } cases[] = {
        {"aa", "aAaA", 2}, {"aa", "aaa", 1},  {"", "abc", 0},   {"x", "", 0},
        {"É", "éÉ", 2},    {" ", "a b c", 2}, {"abc", "ab", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(countOccurencesinText(u(c.needle), u(c.text)), c.count) << c.needle << " in " << c.text;

    // The word may sit inside a longer one: "cat" counts once by itself and once in "scattered".
    EXPECT_EQ(countOccurrences2("the cat scattered", "cat"), 2);
    EXPECT_EQ(countOccurrences2("Cat cat", "cat"), 1);
    EXPECT_EQ(countOccurrences2("a  b", ""), 1); // only the empty piece equals the empty word

    // Pieces made up of the listed marks or a line feed are not words. A line feed does not part
    // two words either, so "word\nnext" counts once.
    struct Words {
        const char *text;
        qint64 count;
    } words[] = {
        {"one two", 2},     {"one  two", 2}, {"one , two", 2},  {"one, two", 2},
        {"\" ' . , \n", 0}, {"", 0},         {"word\nnext", 1},
    };
    for (const auto &c : words)
        EXPECT_EQ(countWords(u(c.text)), c.count) << c.text;
}

TEST(TextSearch, Substrings)
{
    EXPECT_EQ(Left("abc", 0), "");
    // Asking for more than there is gives the empty text, unlike QString::left(), which would
    // return the whole string.
    EXPECT_EQ(Left("abc", 4), "");
    EXPECT_EQ(Left("abc", -1), "");
    EXPECT_EQ(Left("abc", 3), "abc");
    EXPECT_EQ(Left("abc", 1), "a");
    EXPECT_EQ(Mid("abcdef", 2, 3), "cde");
    // 4 + 3 reaches past the length of 6, so nothing comes back, while 3 + 3 ends exactly at the
    // end and is allowed.
    EXPECT_EQ(Mid("abcdef", 4, 3), "");
    EXPECT_EQ(Mid("abcdef", 3, 3), "def");
    EXPECT_EQ(Mid("abcdef", -1, 2), "");
    EXPECT_EQ(Mid("abcdef", 0, 0), "");
    // Start plus length does not fit in 64 bits here, so a plain sum in the range check would
    // overflow.
    EXPECT_EQ(Mid("abcdef", 1, std::numeric_limits<qint64>::max()), "");
    EXPECT_EQ(Mid("abcdef", std::numeric_limits<qint64>::max(), 1), "");

    // An empty part is found only in an empty text, whereas QString::contains() finds it in any
    // text.
    struct Case {
        const char *text, *part;
        bool yes;
    } cases[] = {
        {"", "", true},     {"abc", "", false},  {"abc", "abc", true}, {"ab", "abc", false},
        {"abc", "b", true}, {"abc", "B", false}, {"", "a", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(stringContains(u(c.text), u(c.part)), c.yes) << c.text << " / " << c.part;
}

TEST(TextSearch, HighestValue)
{
    EXPECT_EQ(getHighestFloat({}), 0.0);
    // The search starts from 0, so a list of negative values gives 0 and not its largest member.
    EXPECT_EQ(getHighestFloat({"-3", "-1"}), 0.0);
    EXPECT_EQ(getHighestFloat({"2", 7, "x", 3.5}), 7.0);
    // The single-precision value, widened.
    EXPECT_EQ(getHighestFloat({"0.1"}), double(0.1f));
}

TEST(TextSearch, ReplacingAndTrimming)
{
    EXPECT_EQ(Replace("ABC abc Abc", "abc", "x"), "x x x");
    EXPECT_EQ(Replace("", "a", "b"), "");
    EXPECT_EQ(Replace("abc", "", "b"), "abc");
    // Matches are taken from the left without overlap: the first two letters become "b" and the
    // third stays.
    EXPECT_EQ(Replace("aaa", "aa", "b"), "ba");
    EXPECT_EQ(removeAll("a-b-A-", "-"), "abA");
    // Unlike Replace(), this one respects case.
    EXPECT_EQ(removeAll("aAa", "a"), "A");
    EXPECT_EQ(removeAll("abc", ""), "abc");
    // Only the ends are stripped of line-breaking characters; spaces and the line feed between "a"
    // and "b" stay.
    EXPECT_EQ(RemoveLines(u("\r\n\u2028 a\nb \u0085\u2029\x0b\x0c")), u(" a\nb "));
    EXPECT_EQ(RemoveLines("\n\n"), "");
}

TEST(TextSearch, ReversingKeepsCharactersWhole)
{
    // e + combining acute, a surrogate pair, and a flag of two regional indicators.
    EXPECT_EQ(reverseText(u("ae\u0301b")), u("be\u0301a"));
    EXPECT_EQ(reverseText(u("x\U0001F600y")), u("y\U0001F600x"));
    // Reversing by code point would swap the two indicators, so the flag has to move as one unit.
    EXPECT_EQ(reverseText(u("a\U0001F1E9\U0001F1EA")), u("\U0001F1E9\U0001F1EAa"));
    EXPECT_EQ(reverseText(""), "");
}

TEST(TextSearch, Repeating)
{
    // The number is the length of the result, so the last copy may be cut short; for
    // repeatPhrase() below it is the number of copies, and the space follows the last copy too.
    EXPECT_EQ(repeatLetters("ab", 5), "ababa");
    EXPECT_EQ(repeatLetters("ab", 4), "abab");
    EXPECT_EQ(repeatLetters("ab", 1), "a");
    EXPECT_EQ(repeatLetters("ab", 0), "");
    EXPECT_EQ(repeatLetters("ab", -3), "");
    EXPECT_EQ(repeatLetters("", 5), ""); // would never end filling
    EXPECT_EQ(repeatPhrase("ab", 2, true), "ab ab ");
    EXPECT_EQ(repeatPhrase("ab", 2, false), "abab");
    EXPECT_EQ(repeatPhrase("ab", 0, true), "");
    EXPECT_EQ(repeatPhrase("ab", -1, false), "");
}

TEST(TextSearch, RandomDigitsUseAllTen)
{
    std::uint32_t next = 0;
    // Draws 0 to 11 give the digits 0 to 9 and then 0 and 1, so the last digit of the draw is what
    // counts.
    const RandomSource counting = [&next] { return next++; };
    EXPECT_EQ(getRandomNum(12, counting), "012345678901");
    EXPECT_EQ(getRandomNum(0, counting), "");
    EXPECT_EQ(getRandomNum(-4, counting), "");

    // With even draws a given digit is missing from 2000 with a chance of 0.9 to the power 2000,
    // so this does not fail by bad luck.
    const QString real = getRandomNum(2000);
    ASSERT_EQ(real.size(), 2000);
    std::set<QChar> seen(real.begin(), real.end());
    EXPECT_EQ(seen.size(), 10u);
    EXPECT_TRUE(seen.count(QLatin1Char('9')));
}

TEST(TextSearch, RandomNumbersStayInTheirRange)
{
    // Draws below the minimum are thrown away.
    std::vector<std::uint32_t> draws{3, 12, 17};
    std::size_t i = 0;
    const RandomSource scripted = [&] { return draws[i++]; };
    EXPECT_EQ(genRandom(5, 10, scripted), 7); // 3 % 10 and 12 % 10 are below 5
    // The third draw, 17 % 10 = 7, is accepted. One draw more would read past the end of the
    // vector.
    EXPECT_EQ(i, 3u);

    // A remainder is never negative, so a minimum of -5 rejects nothing and the results are 0 to
    // 3.
    for (int k = 0; k < 1000; ++k) {
        const qint64 v = genRandom(-5, 4);
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 4);
    }
    const RandomSource top = [] { return std::uint32_t(0xFFFFFFFFu); };
    // 2^31 is the largest limit accepted; the highest draw, 2^32 - 1, leaves the remainder 2^31 -
    // 1.
    EXPECT_EQ(genRandom(0, qint64(1) << 31, top), 2147483647);
    // Outside the limits: 0 rather than a division by zero or an endless loop.
    EXPECT_EQ(genRandom(0, 0), 0);
    EXPECT_EQ(genRandom(10, 5), 0);
    EXPECT_EQ(genRandom(0, (qint64(1) << 31) + 1), 0);
}

TEST(TextSearch, HarvestingAddresses)
{
    // Brackets, quotes, a comma and a single full stop around an address are dropped. "not@this"
    // has no dotted domain and the address followed by two dots is refused. Repeats are kept, in
    // the order and the case of the text.
    const QString text = u("Write to (ann@example.com), bob@example.org. or \"carol@mail.example.net\"\n"
                           "not@this but dave@example.com.. and Eve@Example.COM ann@example.com");
    EXPECT_EQ(harvestEmail(" ", text), u("ann@example.com\nbob@example.org\ncarol@mail.example.net\n"
                                         "Eve@Example.COM\nann@example.com\n"));
    EXPECT_EQ(harvestEmail(" ", ""), "");
    EXPECT_EQ(harvestEmail("", "ann@example.com"), "");
    // The separator replaces line feeds, so it splits lines too.
    EXPECT_EQ(harvestEmail(";", "a@b.co;c@d.co\ne@f.co"), "a@b.co\nc@d.co\ne@f.co\n");
    // Runs of separators and line feeds end no more than one piece each; a
    // separator that is the mark itself leaves no piece holding it.
    EXPECT_EQ(harvestEmail(" ", "  a@b.co  \n\n c@d.co"), "a@b.co\nc@d.co\n");
    EXPECT_EQ(harvestEmail(" ", "a@b@c.co d@e.co"), "d@e.co\n");
    EXPECT_EQ(harvestEmail("@", "a@b.co"), "");
}

TEST(TextSearch, HarvestingLinksKeepsPathsAndQueries)
{
    const QString text = u("See https://example.com/news?id=7, (http://example.org/a/n).\nftp://x.y and "
                           "\"https://example.net/\" plus http:// alone http://x.y..");
    EXPECT_EQ(harvestURL(" ", text), u("https://example.com/news?id=7\nhttp://example.org/a/n\n"
                                       "https://example.net/\nhttp://\nhttp://x.y.\n"));
    // A piece with two marks is one piece, taken once.
    EXPECT_EQ(harvestURL(" ", "go http://a.b:8080/x now"), "http://a.b:8080/x\n");
}

TEST(TextSearch, EmailRule)
{
    // Both functions have to agree on each row. The row ending in a line feed matters because "$"
    // in many pattern dialects also matches just before a final line feed.
    struct Case {
        const char *text;
        bool valid;
    } cases[] = {
        {"ann@example.com", true},
        {"Ann.Lee@Example.COM", true},
        {"a+b/c=d@x.io", true},
        {"\"quoted\"@example.com", true},
        {"\"quoted local\"@example.com", false},
        {"ann@[192.168.0.1]", true},
        {"ann@example", false},
        {"ann@@example.com", false},
        {"ann@example.com\n", false},
        {" ann@example.com", false},
        {"ann@-example.com", false},
        {"", false},
        {"ann.@example.com", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(NSStringIsValidEmail(u(c.text)), c.valid) << c.text;
        EXPECT_EQ(isValidEmail(u(c.text)), c.valid) << c.text;
    }
}

TEST(TextSearch, YesNoTests)
{
    EXPECT_TRUE(validateURL("go to https://x"));
    EXPECT_TRUE(validateURL("http://"));
    EXPECT_FALSE(validateURL("HTTP://x"));
    EXPECT_FALSE(validateURL("ftp://x"));

    // Only the canonical spelling passes: no plus sign, leading zeros or "-0". The last value is
    // 2^53 + 1, which a double cannot hold, so a check by way of double would change it.
    for (const char *yes : {"0", "12", "-12", "9007199254740993"})
        EXPECT_TRUE(isInteger2(yes)) << yes;
    for (const char *no : {"-0", "007", "+12", "1.5", "", "-", "12\n", " 12", "1e3", "--1"})
        EXPECT_FALSE(isInteger2(no)) << no;

    // YES when something other than letters, marks and digits is left
    // after trimming them from both ends.
    for (const char *yes : {"abc 123", "a-b", "a_b", " ", "abc!", "!abc", "日本。", "a\U0001F600b"})
        EXPECT_TRUE(validateAlphanumeric(u(yes))) << yes;
    for (const char *no : {"abc123", "", "é", "e\u0301", "日本", "x\U0001D400", "Ⅻ½"})
        EXPECT_FALSE(validateAlphanumeric(u(no))) << no;

    // "+", "$" and "^" are symbols in Unicode, not punctuation, while the underscore and the
    // dashes are punctuation.
    EXPECT_TRUE(stringNotContainsPunctuations("abc 123 + $ ^"));
    for (const char *no : {"a.b", "a_b", "«", "¿", "a\u2014b"})
        EXPECT_FALSE(stringNotContainsPunctuations(u(no))) << no;

    // U+00A0 and U+0100 lie just outside the refused characters U+00A1 and U+00FF tested below.
    for (const char *ok : {"abc", "A b 9", "^", "\u00A0", "\u0100"})
        EXPECT_TRUE(stringNotContainsSpecial(u(ok), true)) << ok;
    for (const char *special :
         {"é", "ß", "a\"b", "\\", "'", "~", "\u2122", "\u2014", "\u00A1", "\u00FF", "]", "\u201E", "@"})
        EXPECT_FALSE(stringNotContainsSpecial(u(special), false)) << special;
    // The flag decides whether an underscore counts as special.
    EXPECT_TRUE(stringNotContainsSpecial("a_b", false));
    EXPECT_FALSE(stringNotContainsSpecial("a_b", true));

    // Only the plain space is refused; a tab and a no-break space pass.
    EXPECT_TRUE(validateSpace("a\tb\u00A0c"));
    EXPECT_FALSE(validateSpace("a b"));

    for (const char *yes : {"abc", "a_b-c", "Ünïcode"})
        EXPECT_TRUE(validateName(u(yes))) << yes;
    for (const char *no : {"ab", "a.bc", "a bc", " abc", "xhttp:y", ""})
        EXPECT_FALSE(validateName(u(no))) << no;
    // A title may hold a dot inside, which a name may not, but cannot begin with one.
    for (const char *yes : {"abc", "a.b", "v1.2"})
        EXPECT_TRUE(validTitle(u(yes))) << yes;
    for (const char *no : {"ab", ".abc", "a b", " abc"})
        EXPECT_FALSE(validTitle(u(no))) << no;
}
