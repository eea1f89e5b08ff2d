#include "frontend/options.h"

#include <cctype>
#include <cstring>
#include <string>

#include "eval/nnue.h"
#include "frontend/game.h"
#include "frontend/startup.h"
#include "io/output.h"
#include "io/text.h"
#include "search/hash.h"
#include "search/level.h"
#include "search/search.h"
#include "search/tablebase.h"

namespace {

// The built-in tables at start-up: 30.4 MB of main hash and 1.6 MB of pawn hash.
constexpr int32_t HASH_OPTION_DEFAULT = 32;

// Like its siblings below, it takes both a number and a text so that one pointer type fits the
// whole table, and leaves the one it has no use for unnamed. The range was checked before the
// call.
void ApplyHash(int32_t megabytes, const std::string&) { ResizeHash(engine.transTable, engine.pawnTable, megabytes); }

void ApplyThreads(int32_t count, const std::string&) { SetThreads(count); }

void ApplyMultiPv(int32_t lines, const std::string&) { Worker().multiPv = lines; }

// Searches start from a copy of engine.clock, so a new overhead counts from the next search on.
void ApplyMoveOverhead(int32_t milliseconds, const std::string&) { engine.clock.moveOverhead = milliseconds; }

void ApplyPonder(int32_t on, const std::string&) { engine.ponder = on != 0; }

void ApplyClearHash(int32_t, const std::string&) { ClearTables(); }

void ApplyOwnBook(int32_t on, const std::string&) { engine.ownBook = on != 0; }

void ApplyBookFile(int32_t, const std::string& path) { SetPolyglotBook(path); }

void ApplyLimitStrength(int32_t on, const std::string&) { engine.limitStrength = on != 0; }

void ApplyElo(int32_t elo, const std::string&) { engine.elo = elo; }

void ApplySyzygyPath(int32_t, const std::string& path) { SetTablebasePath(engine.tablebases, path); }

void ApplySyzygyProbeLimit(int32_t pieces, const std::string&) { engine.tablebases.probeLimit = pieces; }

void ApplyChess960(int32_t on, const std::string&) { SetChess960(on != 0); }

const char* const SEARCH_CHOICES[] = {"Classic", "Modern", nullptr};

void ApplySearch(int32_t choice, const std::string&)
{
    SetSearchStyle(choice == 1 ? SearchStyle::Modern : SearchStyle::Classic);
}

void ApplyEvalFile(int32_t, const std::string& path) { SetEvalFile(path); }

// "uci" lists them in this order.
const EngineOption engineOptions[] = {
    // The default is the size of the tables made at start-up; xboard sizes them by "memory".
    {"Hash", OPTION_SPIN, HASH_OPTION_DEFAULT, 1, MAX_HASH_MEGABYTES, nullptr, nullptr, ApplyHash},
    // xboard sets it by "cores".
    {"Threads", OPTION_SPIN, 1, 1, MAX_THREADS, nullptr, nullptr, ApplyThreads},
    {"MultiPV", OPTION_SPIN, 1, 1, MAX_MULTIPV, nullptr, "-spin", ApplyMultiPv},
    {"Move Overhead", OPTION_SPIN, DEFAULT_MOVE_OVERHEAD, 0, MAX_MOVE_OVERHEAD, nullptr, "-spin", ApplyMoveOverhead},
    {"Ponder", OPTION_CHECK, 0, 0, 1, nullptr, nullptr, ApplyPonder},
    {"Clear Hash", OPTION_BUTTON, 0, 0, 0, nullptr, "-button", ApplyClearHash},
    {"OwnBook", OPTION_CHECK, 1, 0, 1, nullptr, "-check", ApplyOwnBook},
    {"BookFile", OPTION_STRING, 0, 0, 0, "", "-file", ApplyBookFile},
    {"UCI_LimitStrength", OPTION_CHECK, 0, 0, 1, nullptr, "-check", ApplyLimitStrength},
    {"UCI_Elo", OPTION_SPIN, LEVEL_ELO_DEFAULT, LEVEL_ELO_MIN, LEVEL_ELO_MAX, nullptr, "-spin", ApplyElo},
    // xboard sets the folders by "egtpath".
    {"SyzygyPath", OPTION_STRING, 0, 0, 0, "", nullptr, ApplySyzygyPath},
    {"SyzygyProbeLimit", OPTION_SPIN, TB_PROBE_LIMIT_MAX, 0, TB_PROBE_LIMIT_MAX, nullptr, "-spin",
        ApplySyzygyProbeLimit},
    // xboard selects it by "variant fischerandom".
    {"UCI_Chess960", OPTION_CHECK, 0, 0, 1, nullptr, nullptr, ApplyChess960},
    {"Search", OPTION_COMBO, 0, 0, 1, nullptr, "-combo", ApplySearch, SEARCH_CHOICES},
    // The modern search's network; none is the one built in.
    {"EvalFile", OPTION_STRING, 0, 0, 0, "", "-file", ApplyEvalFile},
};

bool SameIgnoringCase(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; a++, b++)
        if (tolower(static_cast<unsigned char>(*a)) != tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// A value refused: an "info string" line, or xboard's error form naming the command.
void RefuseValue(const EngineOption& option, const char* valueText, const std::string& why)
{
    if (engine.protocol == Protocol::Xboard)
        OutF("Error (%s must be %s): option %s=%s\n", option.name, why.c_str(), option.name, valueText);
    else
        OutF("info string %s must be %s, not %s: unchanged\n", option.name, why.c_str(), valueText);
}

}  // namespace

void ClearTables()
{
    // All zeros, as allocated: a cleared entry keeps its age and depth, which still decide whether a
    // store replaces it, so only this gives the next search the tree a fresh engine's would have.
    engine.transTable.Clear();
    engine.pawnTable.Clear();
}

const EngineOption* FindOption(const std::string& name)
{
    // Front ends may spell a name in any case ("hash", "multipv"), as UCI allows.
    for (const EngineOption& o : engineOptions)
        if (SameIgnoringCase(name.c_str(), o.name))
            return &o;
    return nullptr;
}

void PrintUciOptions()
{
    for (const EngineOption& o : engineOptions) {
        switch (o.type) {
        case OPTION_SPIN:
            OutF("option name %s type spin default %d min %d max %d\n", o.name, o.defaultValue, o.low, o.high);
            break;
        case OPTION_CHECK:
            OutF("option name %s type check default %s\n", o.name, o.defaultValue ? "true" : "false");
            break;
        case OPTION_STRING:
            OutF("option name %s type string default %s\n", o.name, *o.defaultText != '\0' ? o.defaultText : "<empty>");
            break;
        case OPTION_BUTTON: OutF("option name %s type button\n", o.name); break;
        case OPTION_COMBO:
            OutF("option name %s type combo default %s", o.name, o.choices[o.defaultValue]);
            for (int i = 0; o.choices[i] != nullptr; i++)
                OutF(" var %s", o.choices[i]);
            Out("\n");
            break;
        }
    }
}

void PrintXboardFeatures()
{
    Out("\nfeature myname=\"");
    Out(ENGINE_NAME);
    Out("\" setboard=1 analyze=1 colors=0 san=0 ping=1 name=1 memory=1 smp=1 egt=\"syzygy\" "
        "variants=\"normal,fischerandom\"");
    for (const EngineOption& o : engineOptions) {
        if (o.xboardControl == nullptr)
            continue;
        OutF(" option=\"%s %s", o.name, o.xboardControl);
        if (o.type == OPTION_SPIN)
            OutF(" %d %d %d", o.defaultValue, o.low, o.high);
        else if (o.type == OPTION_CHECK)
            OutF(" %d", o.defaultValue);
        else if (o.type == OPTION_STRING)
            OutF(" %s", o.defaultText);
        else if (o.type == OPTION_COMBO)
            for (int i = 0; o.choices[i] != nullptr; i++)
                OutF("%s%s%s", i == 0 ? " " : " /// ", i == o.defaultValue ? "*" : "", o.choices[i]);
        Out("\"");
    }
    Out(" done=1\n\n");
}

bool SetEngineOption(const EngineOption& option, const char* valueText)
{
    int32_t value = 0;
    std::string text;
    switch (option.type) {
    case OPTION_SPIN: {
        if (valueText == nullptr)
            return false;
        int64_t v = 0;
        if (!ReadWhole(valueText, v) || v < option.low || v > option.high) {
            RefuseValue(option, valueText,
                "a whole number from " + std::to_string(option.low) + " to " + std::to_string(option.high));
            return false;
        }
        value = int32_t(v);
        break;
    }
    case OPTION_CHECK:
        if (valueText == nullptr)
            return false;
        // UCI front ends send true and false, xboard 1 and 0.
        if (strcmp(valueText, "true") == 0 || strcmp(valueText, "1") == 0)
            value = 1;
        else if (strcmp(valueText, "false") == 0 || strcmp(valueText, "0") == 0)
            value = 0;
        else {
            RefuseValue(option, valueText, engine.protocol == Protocol::Xboard ? "0 or 1" : "true or false");
            return false;
        }
        break;
    case OPTION_STRING:
        // No value, or UCI's word for none, is the empty text.
        text = valueText == nullptr || strcmp(valueText, "<empty>") == 0 ? "" : valueText;
        break;
    case OPTION_BUTTON: break;
    case OPTION_COMBO: {
        // Front ends send the choice as listed; one typed by hand may differ in case.
        std::string names;
        for (value = 0; option.choices[value] != nullptr; value++) {
            if (valueText != nullptr && SameIgnoringCase(valueText, option.choices[value]))
                break;
            names += std::string(value == 0 ? "" : " or ") + option.choices[value];
        }
        if (option.choices[value] == nullptr) {
            RefuseValue(option, valueText != nullptr ? valueText : "", names);
            return false;
        }
        text = option.choices[value];
        break;
    }
    }
    option.apply(value, text);
    return true;
}

namespace {

// The line from its n-th word on, the words split as Words splits them.
const char* FromWord(const char* line, int n)
{
    const char* p = line;
    for (int k = 0;; k++) {
        while (*p == ' ')
            p++;
        if (*p == '\0' || k == n)
            return p;
        while (*p != ' ' && *p != '\0')
            p++;
    }
}

// The name of a "setoption name NAME [value VALUE]" line, which runs to "value" and may hold blanks;
// valueAt gets the index of the word "value", or the number of words. False without a name.
bool ReadUciOptionName(const Words& words, std::string& name, int& valueAt)
{
    if (words[1] == nullptr || strcmp(words[1], "name") != 0 || words[2] == nullptr)
        return false;
    name = words[2];
    valueAt = 3;
    for (; valueAt < words.Count() && strcmp(words[valueAt], "value") != 0; valueAt++)
        name = name + " " + words[valueAt];
    return true;
}

}  // namespace

const EngineOption* UciOptionOf(const char* line)
{
    Words words(line);
    std::string name;
    int valueAt;
    return ReadUciOptionName(words, name, valueAt) ? FindOption(name) : nullptr;
}

void UciSetOption(const char* line)
{
    Words words(line);
    std::string name;
    int i;
    if (!ReadUciOptionName(words, name, i))
        return;
    const EngineOption* option = FindOption(name);
    if (option == nullptr) {
        OutF("info string unknown option %s\n", name.c_str());
        return;
    }
    // A string takes the rest of the line as it stands, a file name's runs of blanks too (less the
    // blanks at its end); a number its first word.
    std::string value;
    if (i + 1 < words.Count()) {
        value = words[i + 1];
        if (option->type == OPTION_STRING) {
            value = FromWord(line, i + 1);
            value.erase(value.find_last_not_of(' ') + 1);
        }
    }
    SetEngineOption(*option, i + 1 < words.Count() ? value.c_str() : nullptr);
}

void XboardOption(const char* line)
{
    // With no blank in the line this stops at the terminator, the name stays empty and the line is
    // answered as an unknown option.
    const char* p = line + strcspn(line, " ");
    while (*p == ' ')
        p++;
    std::string name = p;
    // The first equals sign divides, so a value may hold more of them: "BookFile=a=b" gives the
    // path "a=b".
    const size_t equals = name.find('=');
    std::string value;
    const bool hasValue = equals != std::string::npos;
    if (hasValue) {
        value = name.substr(equals + 1);
        name.erase(equals);
    }
    const EngineOption* option = FindOption(name);
    // An option that was not announced to xboard is refused just like an unknown name.
    if (option == nullptr || option->xboardControl == nullptr) {
        OutF("Error (unknown option): %s\n", line);
        return;
    }
    SetEngineOption(*option, hasValue ? value.c_str() : nullptr);
}

void SetPolyglotBook(const std::string& path)
{
    const size_t first = path.find_first_not_of(" \t"), last = path.find_last_not_of(" \t\r\n");
    const std::string name = first == std::string::npos ? "" : path.substr(first, last - first + 1);
    if (engine.polyglot.Open(name) && !engine.uciOutput)
        OutF("BookFile %s: %llu entries\n", name.c_str(), (unsigned long long)engine.polyglot.Entries());
}

void SetEvalFile(const std::string& path)
{
    const size_t first = path.find_first_not_of(" \t"), last = path.find_last_not_of(" \t\r\n");
    const std::string name = first == std::string::npos ? "" : path.substr(first, last - first + 1);
    std::string why;
    if (!UseNetworkFile(name, why))
        InfoF("EvalFile %s %s: the network in use is unchanged", name.c_str(), why.c_str());
    else if (name.empty() || name == "<default>")
        InfoF("EvalFile: the built-in network %s", EmbeddedNetworkName());
    else
        InfoF("EvalFile %s: a network of hidden size %d", name.c_str(), ActiveNetwork().hidden);
}

// A number above the maximum is capped here, whereas the Hash option refuses it. The cap comes
// before the narrowing to 32 bits.
void Memory(const char* line)
{
    Words words(line);
    int64_t megabytes = 0;
    if (words[1] == nullptr || !ReadWhole(words[1], megabytes) || megabytes < 1) {
        OutF("Error (memory must be a whole number of megabytes, at least 1): %s\n", line);
        return;
    }
    // The front end's allowance is an upper bound: the largest tables that fit it.
    ResizeHash(
        engine.transTable, engine.pawnTable, megabytes > MAX_HASH_MEGABYTES ? MAX_HASH_MEGABYTES : int32_t(megabytes));
}

void EgtPath(const char* line)
{
    Words words(line);
    if (words[1] == nullptr || strcmp(words[1], "syzygy") != 0)
        return;
    // The path is taken from the line itself, not from the words, so blanks inside it survive. The
    // word was matched above, so strstr finds it, and 6 is its length.
    const char* path = strstr(line, "syzygy") + 6;
    path += strspn(path, " ");
    std::string text = path;
    // Drops trailing blanks. Where no other character is left, npos + 1 wraps to 0 and the text
    // ends up empty.
    text.erase(text.find_last_not_of(' ') + 1);
    SetTablebasePath(engine.tablebases, text);
}
