// random_inputs.cpp — the values of random_inputs.h.
#include "random_inputs.h"

namespace {

// Each function here turns draws from one RandomSource, passed along by reference, into a piece of
// text and returns it; no file is written and no message sent. Small makers of colours, booleans,
// numbers, captions and addresses feed the three large ones, which build a settings file, a style
// file or a broadcast. Every draw moves the shared state on, so adding, removing or reordering one
// changes all later values for the same seed. Most choices lean towards ordinary values, so that
// the extreme ones turn up among input that otherwise works.
const std::vector<std::string> STYLE_NAMES = {"toolbar", "button", "buttonpressed", "label", "windowlabel", "clock"};

std::string colour(RandomSource& random) {
    if (random.percent(15)) {
        // These differ from "#" and six hex digits in one way each: nothing at all, too few
        // digits, too many, letters past F, signs between digits, a name, or blanks around a good
        // value.
        const std::vector<std::string> odd = {"", "#", "#12", "#GGGGGG", "red", "#1234567", "#-1-1-1", "  #00ff00  "};
        return random.pick(odd);
    }
    static const char digits[] = "0123456789abcdef";
    std::string text = "#";
    for (int i = 0; i < 6; ++i)
        text += digits[random.below(16)];
    return text;
}

std::string boolean(RandomSource& random) {
    // Repeats are weights: exact "true" and "false" each come up 2 times in 9, the other five
    // spellings once in 9.
    const std::vector<std::string> values = {"true", "false", "true", "false", "TRUE", "yes", "1", "", "maybe"};
    return random.pick(values);
}

std::string styleName(RandomSource& random) {
    if (random.percent(80))
        return random.pick(STYLE_NAMES);
    return hostileText(random);
}

// One key of the settings file: absent, or "Skimlet.key: value".
void addKey(std::string& file, RandomSource& random, const std::string& key, const std::string& value) {
    // The caller has already made the value, so a key left out has still used up that value's
    // draws.
    if (random.percent(8))
        return;
    // The value goes in unescaped: a caption from hostileText that holds a line feed ends the line
    // early, and its rest stands as a line of its own.
    file += "Skimlet." + key + ": " + value + "\n";
}

// Counts of 1000 and more make every reading of the settings cost 4000 host calls: rare, so
// that the run spends its time on many steps rather than on a few readings.
std::string feedCount(RandomSource& random) {
    if (random.percent(2)) {
        const std::vector<std::string> large = {"1000", "1001", "100000", "2147483647"};
        return random.pick(large);
    }
    // The twenty nines exceed even an unsigned 64-bit integer, while "-1" and the least int32 test
    // counts below zero.
    const std::vector<std::string> odd = {"0", "1", "12", "-1", "-2147483648", "99999999999999999999", "many", ""};
    return random.percent(60) ? std::to_string(random.between(0, 12)) : random.pick(odd);
}

} // namespace

RandomSource::RandomSource(uint64_t seed) : state(seed ^ 0x9E3779B97F4A7C15ull) {}

// splitmix64: a fixed generator, the same on every compiler.
uint32_t RandomSource::next() {
    // Only the state carries over between calls; z is a scratch copy for mixing. The step is odd
    // and the sum wraps at 64 bits, so the state passes through all 2^64 values before it repeats.
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
}

// The test keeps a zero count from dividing by zero and a negative one from turning into a huge
// unsigned divisor. In that case nothing is drawn and the state stays where it was.
int RandomSource::below(int count) { return count > 0 ? static_cast<int>(next() % static_cast<uint32_t>(count)) : 0; }

int RandomSource::between(int low, int high) {
    // Unsigned arithmetic wraps where int would overflow. For -20 to 40 the span is 61, and a
    // remainder of 30 added to 4294967276, which is -20 as unsigned, wraps round to 10. Low must
    // not exceed high: 5 and 3 would give a span of 4294967295.
    const uint32_t span = static_cast<uint32_t>(high) - static_cast<uint32_t>(low) + 1u;
    // The full int range has 2^32 values, which wraps to a span of 0; the raw draw is then the
    // answer, since a remainder by 0 is undefined.
    return span == 0 ? static_cast<int>(next()) : static_cast<int>(static_cast<uint32_t>(low) + next() % span);
}

// The draw is 0 to 99, so a chance of 0 never succeeds and 100 always does.
bool RandomSource::percent(int chance) { return below(100) < chance; }

std::string hostileNumber(RandomSource& random, int ordinaryLow, int ordinaryHigh) {
    if (random.percent(60))
        return std::to_string(random.between(ordinaryLow, ordinaryHigh));
    // Some of these catch a particular way of parsing: 4294967296 becomes 0 when cut to 32 bits,
    // "12abc" starts well and ends badly, and "007" or "0x10" depends on the number base.
    const std::vector<std::string> extremes = {"0", "1", "-1", "2147483647", "-2147483648", "2147483648", "-2147483649",
                                               "4294967296", "99999999999999999999", "100000", "-100000", "", " ",
                                               "abc", "12abc", "0x10", "1e9", "+5", "--5", "  7", "007"};
    return random.pick(extremes);
}

std::string hostileText(RandomSource& random) {
    // The cases cover 0 to 7, so 8 and 9 fall to the default: one text in five is an ordinary
    // caption.
    switch (random.below(10)) {
    case 0:
        return "";
    case 1:
        return " ";
    case 2:
        return std::string(10000, static_cast<char>('a' + random.below(26)));
    case 3: {
        std::string bytes;
        // Zero is left out, so a reader of C strings sees the whole text. Line breaks and other
        // control characters can occur.
        for (int n = random.between(1, 64); n > 0; --n)
            bytes += static_cast<char>(random.between(1, 255));
        return bytes;
    }
    case 4:
        return "%s%n%d%x%p%%";
    case 5:
        return "\"quoted\" & 'single' <tag> \\back\\";
    case 6:
        // This is not valid UTF-8: 0xE9 starts a sequence that the following blank breaks off, and
        // 0xFF never occurs in that encoding.
        return "Caf\xe9 \x80\x9f\xff na\xefve";
    case 7: {
        std::string words;
        for (int n = random.between(1, 400); n > 0; --n)
            words += "word ";
        return words;
    }
    default:
        return "News " + std::to_string(random.below(1000));
    }
}

// The fetcher resolves every host that is not a dotted address by name: each odd address here
// either keeps a loopback host or is refused before any lookup, so no test reaches a name server.
std::string hostileUrl(RandomSource& random, const ServerUrls& servers) {
    if (random.percent(65))
        return random.pick(servers.good);
    // Of all calls, 65 in 100 end above, about 21 return any server and about 14 an odd address.
    // Both lists must have an entry, because pick reads element 0 even of an empty vector.
    const std::string server = random.pick(servers.all);
    if (random.percent(60))
        return server;
    const std::string host = server.substr(0, server.find('/', 7));
    const std::vector<std::string> odd = {
        "",
        "http://",
        "http:///feed.xml",
        "https://" + server.substr(7),
        host + "/" + std::string(10000, 'p'),
        host + std::string(300, '0'),
        "http://" + std::string(10000, '1'),
        host + "/feed.xml?a=\"b c\"&%00",
        "file:///C:/windows/win.ini",
        "ftp://127.0.0.190/feed.xml",
        "feed.xml",
        "//" + server.substr(7),
        host + "/\r\nX-Injected: 1\r\n\r\n",
    };
    return random.pick(odd);
}

std::string settingsFile(RandomSource& random, const ServerUrls& servers) {
    std::string file = "# random settings\n";
    addKey(file, random, "x", hostileNumber(random, -200, 1200));
    addKey(file, random, "y", hostileNumber(random, -200, 900));
    // Huge sizes make every paint slow, so most files keep to the screen.
    addKey(file, random, "width", random.percent(80) ? std::to_string(random.between(0, 800)) : hostileNumber(random, -50, 1400));
    addKey(file, random, "height", random.percent(80) ? std::to_string(random.between(0, 700)) : hostileNumber(random, -50, 1100));
    addKey(file, random, "alphaEnabled", boolean(random));
    addKey(file, random, "alphaValue", hostileNumber(random, -10, 300));
    addKey(file, random, "sctEnabled", boolean(random));
    addKey(file, random, "sctColor", colour(random));
    addKey(file, random, "alwaysOnTop", boolean(random));
    addKey(file, random, "pluginToggle", boolean(random));
    addKey(file, random, "inSlit", boolean(random));
    addKey(file, random, "style.window", styleName(random));
    addKey(file, random, "style.list", styleName(random));
    addKey(file, random, "style.select", styleName(random));
    addKey(file, random, "style.description", styleName(random));
    addKey(file, random, "showTitlebar", boolean(random));
    addKey(file, random, "descriptionLines", hostileNumber(random, 0, 6));
    // The upper bound is drawn before the number: 8 times in 100 an ordinary margin may reach
    // 3000, otherwise 40.
    for (const char* side : {"left", "top", "right", "bottom"})
        addKey(file, random, std::string("margin.") + side, hostileNumber(random, -20, random.percent(8) ? 3000 : 40));
    addKey(file, random, "scrollSpeed", hostileNumber(random, -3, 10));
    addKey(file, random, "timer", hostileNumber(random, 0, 3));
    addKey(file, random, "timerUpdate", boolean(random));
    addKey(file, random, "reconfigureUpdate", boolean(random));
    addKey(file, random, "popupNotify", boolean(random));
    addKey(file, random, "feedCount", feedCount(random));
    // More than a run downloads at once, now and then several on one host.
    const int feeds = random.between(0, 12);
    for (int n = 1; n <= feeds; ++n) {
        // Now and then a feed far down the list, or one that no count reaches.
        const int number = random.percent(10) ? random.pick(std::vector<int>{0, -1, 1000, 1001, 100000}) : n;
        // The key takes the drawn number, not the loop's n, so two passes can write the same feed
        // twice, for example both as feed[1000].
        const std::string feed = "feed[" + std::to_string(number) + "].";
        // boolean can answer "true" as well, so about 81 feeds in 100 are plainly enabled.
        addKey(file, random, feed + "enabled", random.percent(75) ? "true" : boolean(random));
        addKey(file, random, feed + "caption", hostileText(random));
        // The first feed mostly good: a stalled download ahead of the others holds back the update.
        addKey(file, random, feed + "url",
               n == 1 && random.percent(80) ? random.pick(servers.good) : hostileUrl(random, servers));
        addKey(file, random, feed + "maxItems", hostileNumber(random, 0, 30));
    }
    // These lines bypass addKey to break its form: a key with no colon before 5000 digits, a line
    // without any key, a comment, and an x key, possibly the second, with nothing after its colon.
    if (random.percent(10))
        file += "Skimlet.width " + std::string(5000, '9') + "\nno colon at all\n! comment\nSkimlet.x:\n";
    return file;
}

std::string styleFile(RandomSource& random) {
    const std::vector<std::string> gradients = {"solid", "vertical", "horizontal", "", "diagonal", "SOLID"};
    const std::vector<std::string> fonts = {"Tahoma", "Arial", "", "No Such Font", std::string(300, 'F')};
    std::string file;
    for (const std::string& element : STYLE_NAMES) {
        // A skipped element loses all six of its keys together; one that is kept always has all
        // six lines, whatever their values.
        if (random.percent(20))
            continue;
        file += element + ".color: " + colour(random) + "\n";
        file += element + ".colorTo: " + colour(random) + "\n";
        file += element + ".gradient: " + random.pick(gradients) + "\n";
        file += element + ".textColor: " + colour(random) + "\n";
        file += element + ".font: " + random.pick(fonts) + "\n";
        file += element + ".fontHeight: " + hostileNumber(random, 6, 40) + "\n";
    }
    return file;
}

std::string broadcastText(RandomSource& random, const ServerUrls& servers) {
    const std::string prefix = "@Skimlet.";
    // Drawn before the switch, so even the commands that take no index use up its draws.
    const std::string index = hostileNumber(random, -2, 8);
    switch (random.below(16)) {
    case 0:
        return prefix + "feeds.toggle" + (random.percent(80) ? " " + index : std::string());
    case 1:
        return prefix + "feeds.maxitems " + index + (random.percent(80) ? " " + hostileNumber(random, -5, 150) : "");
    case 2:
        return prefix + "feeds.caption " + index + (random.percent(85) ? " " + hostileText(random) : "");
    case 3:
        return prefix + "feeds.url " + index + (random.percent(85) ? " " + hostileUrl(random, servers) : "");
    case 4:
        return prefix + (random.percent(50) ? "update" : "updateplease");
    case 5:
        return prefix + "timerupdate";
    case 6: {
        const std::vector<std::string> core = {"show", "hide", "toggle", "settings.read", "settings.write", "about"};
        return prefix + random.pick(core);
    }
    case 7:
        return random.percent(50) ? "@BBShowPlugins" : "@BBHidePlugins";
    case 8: {
        // Several commands run together, in the order the plugin tests them.
        const std::vector<std::string> chain = {"@BBShowPlugins", "@BBHidePlugins", "@Skimlet.show", "@Skimlet.hide",
                                                "@Skimlet.toggle", "@Skimlet.settings.read"};
        std::string text;
        for (const std::string& command : chain) {
            if (random.percent(40))
                text += command;
        }
        return text + (random.percent(50) ? prefix + "update" : prefix + "feeds.toggle 0");
    }
    case 9: {
        // Near misses: commands cut short at various points, in another case, with letters too
        // many, or lacking their last argument.
        const std::vector<std::string> partial = {"", "@", "@S", "@Skimlet", "@Skimlet.", "@skimlet.update",
                                                  "@Skimlet.SHOW", "@Skimlet.showing", "@Skimlet.feeds.",
                                                  "@Skimlet.feeds.caption", "@Skimlet.feeds.url 1", "@Skimlet.feeds.maxitems 1"};
        return random.pick(partial);
    }
    case 10:
        return "@Chimebox.addevent " + hostileText(random);
    case 11:
        return prefix + hostileText(random);
    case 12:
        return hostileText(random);
    case 13:
        return prefix + "feeds.caption " + index + " " + std::string(10000, 'C');
    case 14:
        return prefix + "feeds.url " + index + " " + hostileUrl(random, servers);
    default:
        return prefix + "settings.edit";
    }
}
