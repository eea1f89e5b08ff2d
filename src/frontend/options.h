#pragma once
#include <cstdint>
#include <string>

// The engine's settings that a front end changes by name: UCI "setoption", xboard "option".
enum OptionType { OPTION_SPIN, OPTION_CHECK, OPTION_STRING, OPTION_BUTTON, OPTION_COMBO };

struct EngineOption {
    // As front ends spell it.
    const char* name;
    OptionType type;
    // Spin: the default and the range; check: 0 or 1.
    int32_t defaultValue;
    int32_t low;
    int32_t high;
    // String: the default text.
    const char* defaultText;
    // The xboard control ("-spin", "-check", "-string", "-file", "-path", "-button"); nullptr where
    // xboard sets the value by a command of its own ("memory").
    const char* xboardControl;
    // Takes a value already read and checked: the number (spin, check, a combo's choice by its
    // place) or the text (string, the combo's choice).
    void (*apply)(int32_t value, const std::string& text);
    // Combo: the choices, nullptr after the last; the default is the one at defaultValue.
    const char* const* choices = nullptr;
};

// The option of that name, in any case of its letters, or nullptr.
const EngineOption* FindOption(const std::string& name);

// The "option name ..." lines of the answer to "uci", in the table's order.
void PrintUciOptions();

// The xboard feature line, "done=1" last.
void PrintXboardFeatures();

// Reads the value text (nullptr when none was given) as the option's type wants it and applies
// it; a bad value gets one line and changes nothing. False when nothing was applied.
bool SetEngineOption(const EngineOption& option, const char* valueText);

// UCI "setoption name NAME [value VALUE]": the name runs to the word "value" and may hold blanks;
// the value is the rest of the line.
void UciSetOption(const char* line);

// The option a "setoption" line names, or nullptr.
const EngineOption* UciOptionOf(const char* line);

// xboard "option NAME=VALUE", or "option NAME" for a button.
void XboardOption(const char* line);

// Sets the Polyglot book ("BookFile"), none for an empty path; blanks around the path are not part of it.
void SetPolyglotBook(const std::string& path);

// Sets the modern search's network ("EvalFile"): the file's, or the built-in one for an empty path or
// "<default>"; a file that is no network gets one line and changes nothing. Blanks around the path
// are not part of it.
void SetEvalFile(const std::string& path);

// xboard "memory N": both hash tables together in at most N megabytes.
void Memory(const char* line);

// xboard "egtpath syzygy DIR": the folders run to the end of the line; other kinds of tables are not
// read.
void EgtPath(const char* line);
