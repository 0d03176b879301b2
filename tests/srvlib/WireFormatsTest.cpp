// Texts of the server's wire: variant base-64, numbers, path texts and the
// machine identity.
#include "SrvTestSupport.h"

#include "srvlib/Base64Variant.h"
#include "srvlib/MachineIdentity.h"
#include "srvlib/WireText.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Builds the 32 bytes 0 to 31 in order; 32 = 10 × 3 + 2 bytes encode to 43 symbols and one pad,
// the 44 characters expected below.
std::string bytes0To31()
{
    std::string key;
    for (int i = 0; i < 32; ++i)
        key += char(i);
    return key;
}

} // namespace

TEST(Base64Variant, EncodesAndDecodesKnownVectors)
{
    struct Case
    {
        std::string bytes;
        std::string text;
    };
    // Each pair is checked both ways. A short last group is filled to four characters with '_':
    // one byte gives two symbols and two pads, and two bytes give three symbols and one pad.
    const Case cases[] = {
        {"", ""},
        {"a", "YQ__"},
        {"ab", "YWI_"},
        {"abc", "YWJj"},
        {"Hello", "SGVsbG8_"},
        {"\xFB\xFF\xFE", "$**$"},
        {bytes0To31(), "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8_"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encodeBase64Variant(c.bytes.data(), unsigned(c.bytes.size())), c.text) << c.text;
        EXPECT_EQ(decodeBase64Variant(c.text), c.bytes) << c.text;
    }
}

TEST(Base64Variant, AgreesWithTheServersEncoderOnEveryByte)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    // Prefixes of 0 to 7 bytes before all 256 byte values give lengths 256 to 263, so every
    // remainder modulo 3 meets the server's encoder, and each text must decode back to its bytes.
    for (size_t length = 0; length < 8; ++length) {
        std::string part = all.substr(100, length) + all;
        std::string text = encodeBase64Variant(part.data(), unsigned(part.size()));
        EXPECT_EQ(text, fakeserver::toVariantBase64(part));
        EXPECT_EQ(decodeBase64Variant(text), part);
    }
}

TEST(Base64Variant, DecodingStopsAtPadOrForeignCharacter)
{
    // Decoding ends at the first '_' pad or at any character outside the alphabet, such as a
    // space, '+' or '=', and drops everything after it.
    const char* texts[] = {"YWJj_Zm9v", "YWJj Zm9v", "YWJj+Zm9v", "YWJj=Zm9v", "YWJj"};
    for (const char* text : texts)
        EXPECT_EQ(decodeBase64Variant(text), "abc") << text;
    // A trailing group of j symbols gives j - 1 bytes; one symbol gives nothing.
    EXPECT_EQ(decodeBase64Variant("YWJjY"), "abc");
    EXPECT_EQ(decodeBase64Variant("YWJjYQ"), "abca");
    EXPECT_EQ(decodeBase64Variant("YWI"), "ab");
}

TEST(WireNumbers, ReadDecimalsWithPointOrCommaInAnyLocale)
{
    CommaLocale comma;
    struct Case
    {
        const char* text;
        double value;
    };
    // A leading number is read and the rest is ignored, so "12abc" gives 12; an empty or
    // non-numeric text gives 0.
    const Case cases[] = {
        {"145.800", 145.8}, {"145,800", 145.8}, {" -1.5", -1.5}, {"+2.25", 2.25},
        {"12abc", 12.0},    {"", 0.0},          {"abc", 0.0},    {"1e3", 1000.0},
        // No finite number reads as 0, like no number at all.
        {"nan", 0.0},       {"-inf", 0.0},      {"1e400", 0.0},  {"infinity", 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(parseWireDecimal(c.text), c.value) << c.text;
    // On failure readWireDecimal leaves its output untouched, so the 7.0 survives "nan" and "",
    // while "0" succeeds and writes a real zero.
    double value = 7.0;
    EXPECT_FALSE(readWireDecimal("nan", &value));
    EXPECT_FALSE(readWireDecimal("", &value));
    EXPECT_EQ(value, 7.0);
    EXPECT_TRUE(readWireDecimal("0", &value));
    EXPECT_EQ(value, 0.0);
    // parseWireInt drops the fraction of "12.7" and clamps a value beyond the int range to
    // 2147483647.
    EXPECT_EQ(parseWireInt("2048000"), 2048000);
    EXPECT_EQ(parseWireInt("12.7"), 12);
    EXPECT_EQ(parseWireInt("x"), 0);
    EXPECT_EQ(parseWireInt("99999999999"), 2147483647);
}

TEST(WireNumbers, MegahertzRoundToTheNearestHertz)
{
    struct Case
    {
        double mhz;
        int64_t hz;
    };
    // Values such as 145.8005 are not exact in binary, so the product with a million must be
    // rounded, not truncated, to give 145800500; 10368.1 MHz needs more than 32 bits.
    const Case cases[] = {
        {145.8, 145800000},   {145.8005, 145800500}, {1.001, 1001000},       {129.003, 129003000},
        {2400.0, 2400000000}, {-0.5, -500000},       {10368.1, 10368100000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mhzToHz(c.mhz), c.hz) << c.mhz;
    // A NaN, or a value past the 64-bit range, gives 0.
    EXPECT_EQ(mhzToHz(std::nan("")), 0);
    EXPECT_EQ(mhzToHz(1e300), 0);
}

TEST(WireNumbers, FormatWithAPointUnderACommaLocale)
{
    CommaLocale comma;
    EXPECT_EQ(formatFixed(145.5, 3), "145.500");
    EXPECT_EQ(formatFixed(20.0, 1), "20.0");
    EXPECT_EQ(formatFixed(-0.25, 1), "-0.2"); // printf rounds the binary value, half to even
    // 145800500 Hz shown to three decimals loses its last 500 Hz: "145.800".
    EXPECT_EQ(formatFixed(145800500 / 1e6, 3), "145.800");
}

TEST(WirePathText, EncodesEverythingThatWouldChangeThePath)
{
    // Letters and '*' pass through; '/', space, '?', '#' and '%' become upper-case %XX, and a
    // non-ASCII character becomes the percent forms of its UTF-8 bytes.
    EXPECT_EQ(encodePathText("ALICE"), "ALICE");
    EXPECT_EQ(encodePathText("*"), "*");
    EXPECT_EQ(encodePathText("F4ABC/P"), "F4ABC%2FP");
    EXPECT_EQ(encodePathText("a b?c#d%e"), "a%20b%3Fc%23d%25e");
    EXPECT_EQ(encodePathText("Zoé"), "Zo%C3%A9");
    EXPECT_EQ(fakeserver::decodePercent(encodePathText("x/y z%")), "x/y z%");
}

TEST(WirePrintableText, AServersTextStaysOnItsOwnLine)
{
    struct Case {
        std::string text;
        size_t maxBytes;
        std::string shown;
    };
    // Each control or stray byte is shown as \x and two upper-case hex digits, so a newline cannot
    // start a forged log line; text longer than maxBytes is cut and ends in "...".
    const Case cases[] = {
        {"SDR-14 Zoé", 1000, "SDR-14 Zoé"},
        {"ok\n[Info] forged", 1000, "ok\\x0A[Info] forged"},
        {std::string("a\r\tb\x7f\0c", 7), 1000, "a\\x0D\\x09b\\x7F\\x00c"},
        {"abcdef", 3, "abc..."},
        // C1 controls in UTF-8, NEL (U+0085) and CSI (U+009B) among them, and the
        // Unicode line and paragraph separators.
        {"ok\xC2\x85[Info] forged", 1000, "ok\\xC2\\x85[Info] forged"},
        {"\xC2\x9B" "2J\xC2\x80\xC2\x9F", 1000, "\\xC2\\x9B2J\\xC2\\x80\\xC2\\x9F"},
        {"a\xE2\x80\xA8" "b\xE2\x80\xA9", 1000, "a\\xE2\\x80\\xA8b\\xE2\\x80\\xA9"},
        // The characters around them stay.
        {"\xC2\xA0\xC2\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E", 1000, "\xC2\xA0\xC2\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E"},
        // Bytes of no UTF-8 character, which a terminal may read as C1 controls:
        // lone ones, overlong forms, surrogates, cut sequences.
        {"a\x85" "b\x9B" "2J", 1000, "a\\x85b\\x9B2J"},
        {"\xC0\x8A\xED\xA0\x80\xE2\x80", 1000, "\\xC0\\x8A\\xED\\xA0\\x80\\xE2\\x80"},
        // Never cut inside a character.
        {"Zo\xC3\xA9", 3, "Zo..."},
    };
    // The length is passed explicitly, so the embedded NUL counts; with maxBytes 3, "Zoé" keeps
    // only "Zo" because its two-byte é would end past byte 3.
    for (const Case& c : cases)
        EXPECT_EQ(printableText(c.text.data(), c.text.size(), c.maxBytes), c.shown) << c.text;
}

TEST(MachineIdentity, TakesTheFirstQualifyingAdapter)
{
    auto adapter = [](std::initializer_list<unsigned char> bytes) {
        PlatformAdapter a{};
        unsigned i = 0;
        for (unsigned char b : bytes)
            a.address[i++] = b;
        a.addressLength = i;
        return a;
    };
    struct Case
    {
        std::vector<PlatformAdapter> adapters;
        const char* text;
    };
    // An adapter whose address is all zero or begins with 0x08 is passed over; the first adapter
    // left wins, and with none left the text is all zeros.
    const Case cases[] = {
        {{}, "00-00-00-00-00-00"},
        {{adapter({0x08, 0x11, 0x22, 0x33, 0x44, 0x55})}, "00-00-00-00-00-00"},
        {{adapter({0x00, 0x00, 0, 0, 0, 0}), adapter({0x08, 1, 2, 3, 4, 5})}, "00-00-00-00-00-00"},
        {{adapter({0x08, 1, 2, 3, 4, 5}), adapter({0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0x0f})},
         "AA-BB-CC-DD-EE-0F"},
        {{adapter({0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}), adapter({0xaa, 0xbb, 1, 2, 3, 4})},
         "00-1A-2B-3C-4D-5E"},
    };
    for (const Case& c : cases) {
        unsigned char out[8];
        // The 0x77 fill makes the all-zero cases prove that zeros were written, not left in place.
        std::memset(out, 0x77, sizeof out);
        chooseAdapterAddress(c.adapters.data(), int(c.adapters.size()), out);
        EXPECT_EQ(adapterAddressText(out), c.text);
    }
}

TEST(MachineIdentity, IsStableBetweenCalls)
{
    unsigned char first[8], second[8];
    getAdapterAddress(first);
    getAdapterAddress(second);
    EXPECT_EQ(adapterAddressText(first), adapterAddressText(second));
    // Six two-digit hex pairs and five dashes make 17 characters.
    EXPECT_EQ(adapterAddressText(first).size(), 17u);
}
