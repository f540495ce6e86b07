// The IP address reader takes exactly what QHostAddress takes, and agrees on loopback: checked
// against QHostAddress itself on the tricky forms and on many generated strings.
#include <gtest/gtest.h>

#include <random>

#include <QHostAddress>

#include "app/utils/ip_address.h"

namespace {

// The input as it can be read in a failure: blanks, NUL and non-ASCII spelled out.
std::string shown(const QString& text) {
    std::string out = "\"";
    for (const QChar c : text) {
        if (c.unicode() >= 0x21 && c.unicode() < 0x7f && c != QLatin1Char('\\'))
            out += char(c.unicode());
        else
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toStdString();
    }
    return out + "\"";
}

// One failure per disagreement, naming the input.
void agreesWithQt(const QString& text) {
    // Qt's own reader is the reference: an address that is null after construction counts as
    // refused.
    const QHostAddress qt(text);
    const bool accepted = isIpAddress(text);
    const bool loopback = isLoopbackAddress(text);
    // Loopback is compared for refused texts as well, so a text that is no address must not be
    // called loopback either.
    if (accepted != !qt.isNull() || loopback != qt.isLoopback())
        ADD_FAILURE() << shown(text) << ": QHostAddress accepted " << !qt.isNull() << " loopback "
                      << qt.isLoopback() << ", ours accepted " << accepted << " loopback "
                      << loopback;
}

// In the short IPv4 forms the last part fills the bytes that are left: in 1.2.65535 it has two, so
// 65535 fits and 65536 does not. A prefix sets the base: 0x7f, 0177 and 0b1111111 are all 127,
// while 017 is 15 and 08 has no valid octal reading. The single number 2130706433 is 0x7f000001,
// which is 127.0.0.1.
TEST(IpAddress, TrickyFormsAsQHostAddressReadsThem) {
    // Built from a QChar, because a NUL inside a plain string literal would end the text there.
    const QString nul(QChar(0));
    const struct {
        QString text;
        bool accepted;
        bool loopback;
    } rows[] = {
        {"127.0.0.1", true, true},
        {"127.255.255.254", true, true},
        {"128.0.0.1", true, false},
        // inet_aton's short and numeric forms
        {"127.1", true, true},
        {"1.2.3", true, false},
        {"1.2.65535", true, false},
        {"1.2.65536", false, false},
        {"1.16777215", true, false},
        {"0x7f.1", true, true},
        {"0X7F.0.0.1", true, true},
        {"0177.0.0.1", true, true},
        {"017.0.0.1", true, false},
        {"0b1111111.1", true, true},
        {"2130706433", true, true},
        {"4294967295", true, false},
        {"4294967296", false, false},
        {"0xffffffff", true, false},
        {"0x100000000", false, false},
        {"037777777777", true, false},
        {"00000000000000000000001", true, false},
        {"08.1.1.1", false, false},
        {"09", false, false},
        {"0x", false, false},
        {"0x.1", false, false},
        {"0b", false, false},
        {"256.1.1.1", false, false},
        {"1.2.3.256", false, false},
        {"1.2.3.4.5", false, false},
        {"1.2.3.4.", false, false},
        {".1.2.3", false, false},
        {"1..2", false, false},
        {"1.2.3.4:80", false, false},
        // signs and blanks as strtoull reads them, after simplified()
        {"+1.2.3.4", true, false},
        {"1.+2.3.4", true, false},
        {"1. 2.3.4", true, false},
        {"1.2.\t3.4", true, false},
        {"1 .2.3.4", false, false},
        {"+ 1.2.3.4", false, false},
        {"++1.2.3.4", false, false},
        {"-1", false, false},
        {"1.-2.3.4", false, false},
        {"", false, false},
        {" ", false, false},
        {"\t\n", false, false},
        {" \t127.0.0.1\n ", true, true},
        {QStringLiteral("\u00a0127.0.0.1\u3000"), true, true},
        {"1.2.3.4%x", false, false},
        {"[::1]", false, false},
        // IPv6
        {"::", true, false},
        {"::1", true, true},
        {"0:0:0:0:0:0:0:1", true, true},
        {"::0:1", true, true},
        {"::1%eth0", true, true},
        {"::1%", true, true},
        {"::1% any: text", true, true},
        {"::1%a%b", false, false},
        {"::1%%", false, false},
        {"::1 %x", false, false},
        {"fe80::1%eth0", true, false},
        {":::", false, false},
        {"1::2::3", false, false},
        {":1::", false, false},
        {"1:", false, false},
        {"::1:", false, false},
        {"1:2:3:4:5:6:7:8", true, false},
        {"1:2:3:4:5:6:7:8:9", false, false},
        {"1:2:3:4:5:6:7::", true, false},
        {"::2:3:4:5:6:7:8", true, false},
        {"1:2:3:4:5:6:7::8", false, false},
        {"::1:2:3:4:5:6:7:8", false, false},
        // a text ending in "::" is over after eight groups, whatever follows them
        {"1:2:3:4:5:6:7:8::", true, false},
        {"1:2:3:4:5:6:7:8:junk::", true, false},
        {"ABCD:EF01::", true, false},
        {"0001::", true, false},
        {"00001::", false, false},
        {"12345::", false, false},
        {"0xab::", true, false},
        {"0xabc::", false, false},
        {"+fff::", true, false},
        {":: abc", true, false},
        {":: abcd", false, false},
        {"-1::", false, false},
        {"::ffff:1.2.3.4", true, false},
        {"::ffff:127.0.0.1", true, true},
        {"::ffff:7f00:1", true, true},
        {"::ffff:127.0.0.1%x", true, true},
        {"::127.0.0.1", true, false},
        {"::ffff:0:127.0.0.1", true, false},
        {"1:2:3:4:5:6:1.2.3.4", true, false},
        {"1:2:3:4:5:1.2.3.4", false, false},
        {"1:2:3:4:5:6:7:1.2.3.4", false, false},
        // the IPv4 tail has four parts and no leading zeros, unless a blank or sign comes first
        {"::1.2.3", false, false},
        {"::127.1", false, false},
        {"::01.2.3.4", false, false},
        {"::0x7f.0.0.1", false, false},
        {"::ffff: 010.1.1.1", true, false},
        {"::ffff:256.1.1.1", false, false},
        // non-ASCII, and what Qt reads up to a NUL
        {QStringLiteral("\u0661.1.1.1"), false, false},
        {QStringLiteral("::\u0661"), false, false},
        {QStringLiteral("::1%\u0661"), true, true},
        {"127.0.0.1" + nul + "junk", true, true},
        {"1.2.3" + nul + ".4", true, false},
        {"1.2.3.4" + nul + ":", true, false},
        {"::1" + nul + "junk", true, true},
        {"1::" + nul, false, false},
        {nul + "::1", false, false},
    };
    for (const auto& row : rows) {
        // Names the input in the failures below, which show nothing but true and false by
        // themselves.
        SCOPED_TRACE(shown(row.text));
        // Each row is checked twice, against Qt and against the written values, so a change in
        // Qt's reading shows up apart from one in ours. No check here is fatal, so later rows
        // still run.
        agreesWithQt(row.text);
        EXPECT_EQ(isIpAddress(row.text), row.accepted);
        EXPECT_EQ(isLoopbackAddress(row.text), row.loopback);
    }
}

TEST(IpAddress, ParsedForm) {
    // 0x7f gives the first byte, and the 1 fills the other three as 0, 0, 1.
    const std::optional<IpAddress> v4 = parseIpAddress(QStringLiteral("0x7f.1"));
    ASSERT_TRUE(v4);
    EXPECT_FALSE(v4->isIPv6);
    // The array has room for sixteen bytes; for IPv4 the first four are the ones compared.
    EXPECT_EQ((std::array<std::uint8_t, 4>{v4->bytes[0], v4->bytes[1], v4->bytes[2], v4->bytes[3]}),
              (std::array<std::uint8_t, 4>{127, 0, 0, 1}));
    // The groups 12 and ab take two bytes each and the dotted tail takes the last four, so the
    // "::" stands for the eight zero bytes between. The text after the percent sign leaves no
    // trace in the bytes.
    const std::optional<IpAddress> v6 = parseIpAddress(QStringLiteral("12:ab::1.2.3.4%x"));
    ASSERT_TRUE(v6);
    EXPECT_TRUE(v6->isIPv6);
    EXPECT_EQ(v6->bytes,
              (std::array<std::uint8_t, 16>{0, 0x12, 0, 0xab, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}));
}

TEST(IpAddress, GeneratedStringsAsQHostAddressReadsThem) {
    // A fixed seed makes a failure repeat with the same strings. The generator's sequence is laid
    // down by the C++ standard, while the library's distributions may differ between platforms,
    // which is why a plain remainder is used below.
    std::mt19937 random(20240611);
    const auto below = [&](std::size_t n) { return std::size_t(random() % n); };
    // Draws from what the reader has to tell apart: hex digits, base prefixes, separators, signs,
    // blanks, brackets, a no-break space, a non-ASCII digit and a NUL. The NUL is added separately
    // so that it ends up inside the string.
    const QString alphabet =
        QStringLiteral("0123456789abcdefxXbB.:% \t+-[]\u00a0\u0663") + QChar(0);
    // Starting points for the second loop, covering short, hex and octal IPv4 forms, compressed
    // and full IPv6, a zone, and a dotted tail.
    const char* const valid[] = {
        "127.0.0.1",
        "10.0.0.255",
        "127.1",
        "0x7f.1",
        "017.0.0.1",
        "2130706433",
        "::",
        "::1",
        "1::",
        "fe80::1%eth0",
        "::ffff:1.2.3.4",
        "::ffff:127.0.0.1",
        "1:2:3:4:5:6:7:8",
        "1:2:3:4:5:6:7::",
        "::2:3:4:5:6:7:8",
        "1:2:3:4:5:6:1.2.3.4",
        "2001:db8::ff00:42:8329",
    };
    int accepted = 0;
    for (int i = 0; i < 100000; ++i) {
        QString text;
        // Lengths run from 1 to 16; the empty text has its own row in the table above.
        const std::size_t length = 1 + below(16);
        for (std::size_t k = 0; k < length; ++k)
            text += alphabet[qsizetype(below(std::size_t(alphabet.size())))];
        agreesWithQt(text);
        accepted += isIpAddress(text);
    }
    for (int i = 0; i < 100000; ++i) {
        // Purely random strings are seldom well formed beyond the short ones. One edit to a valid
        // address stays close to the border between accepted and refused, where the two readers
        // are most likely to differ.
        QString text = QString::fromLatin1(valid[below(std::size(valid))]);
        // The position may be one past the last character, so that an insertion can also append.
        const qsizetype at = qsizetype(below(std::size_t(text.size()) + 1));
        const QChar c = alphabet[qsizetype(below(std::size_t(alphabet.size())))];
        switch (below(3)) {
        case 0:
            text.insert(at, c);
            break;
        case 1:
            text.remove(at, 1);
            break;
        default:
            // Writing at the end position would be out of range, so the text then stays as it was;
            // a removal there changes nothing either. Some valid addresses are therefore compared
            // unedited.
            if (at < text.size())
                text[at] = c;
        }
        agreesWithQt(text);
        accepted += isIpAddress(text);
    }
    // The strings reach both outcomes often, so the comparison says something.
    EXPECT_GT(accepted, 20000);
    // Of the 200000 strings, more than a tenth and fewer than three quarters must be accepted.
    // Outside these bounds the alphabet or the starting points would need another look, even if no
    // string disagreed.
    EXPECT_LT(accepted, 150000);
}

} // namespace
