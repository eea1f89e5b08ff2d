#pragma once
// The handlers of the command table, by the protocol a command comes from; each gets the whole line.
// The table, the lookup, what lines do during a search and "help" are in commands.cpp.

namespace uci {
void Go(char* line);
void IsReady(char* line);
void PositionCommand(char* line);
void SetOption(char* line);
void Uci(char* line);
void UciNewGame(char* line);
}  // namespace uci

namespace xboard {
void Hard(char* line);
void Easy(char* line);
void AnalyzeCommand(char* line);
void Cores(char* line);
void Force(char* line);
void Level(char* line);
void New(char* line);
void Variant(char* line);
void Ping(char* line);
void Post(char* line);
void NoPost(char* line);
void Protover(char* line);
void Remove(char* line);
void SetBoard(char* line);
void OptionCommand(char* line);
void MemoryCommand(char* line);
void EgtPathCommand(char* line);
void Sd(char* line);
void St(char* line);
void Time(char* line);
void Undo(char* line);
void Xboard(char* line);
}  // namespace xboard

namespace console {
void Attacks(char* line);
void Board(char* line);
void BenchCommand(char* line);
void EpdTestCommand(char* line);
void Bk(char* line);
void BookCommand(char* line);
void Eval(char* line);
void Fen(char* line);
void List(char* line);
void Load(char* line);
void MirrorCommand(char* line);
void MirrorTestCommand(char* line);
void Chess960Command(char* line);
void PerftCommand(char* line);
void Rep(char* line);
void Quit(char* line);
}  // namespace console
