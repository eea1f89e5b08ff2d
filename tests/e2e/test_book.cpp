#include <filesystem>
#include <string>
#include <vector>

#include "support.h"

namespace {

namespace fs = std::filesystem;

const std::string ECO_PGN = "/usr/share/pgn-extract/eco.pgn";

// What start-up prints between the banner and the seed line, and what "bk" shows afterwards.
struct StartCase {
    std::vector<std::pair<std::string, std::string>> files;  // fixture copied in under a name
    std::string folder;  // a folder made under this name, or none
    std::string loaded;
    std::string listing;
};

TEST(BookStartUp, FromEachKindOfFile)
{
    const std::string fromText = "reading book.txt...\nbook.txt: 11 nodes\n";
    const StartCase cases[] = {
        {{}, "", NO_BOOK, " \n\n"},
        {{{"book.txt", "book.txt"}}, "", "can't open book.bin\n" + fromText, " Nf3 80%, e4 16%, d4 4%\n\n"},
        {{{"repeated.bin", "book.bin"}}, "", "book.bin: 3 nodes\n", " e4 60%, d4 40%\n\n"},
        {{{"truncated.bin", "book.bin"}, {"book.txt", "book.txt"}}, "", "book.bin: 3 nodes, last 5 bytes ignored\n",
            " d4 75%, e4 25%\n\n"},
        // A book.bin that is no file leaves the text book to build the book; a book.txt that is none
        // is no book.
        {{{"book.txt", "book.txt"}}, "book.bin", "can't open book.bin\n" + fromText, " Nf3 80%, e4 16%, d4 4%\n\n"},
        {{}, "book.txt", NO_BOOK, " \n\n"},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.loaded);
        TempDir dir;
        for (const auto& [fixture, name] : c.files)
            fs::copy_file(TestData("book/" + fixture), dir.File(name));
        if (!c.folder.empty())
            fs::create_directory(dir.File(c.folder));
        RunOptions o;
        o.cwd = dir.Path();
        o.input = "bk\n";
        RunResult r = RunQuelm(o);
        ExpectCleanExit(r);
        EXPECT_EQ(MaskSeed(r.out), BANNER + c.loaded + "seed = N\n\n" + c.listing);
    }
}

// Starting up and saving over and over leaves the book as it was.
TEST(BookStartUp, SavingAgainKeepsTheBook)
{
    TempDir dir;
    RunOptions o;
    o.cwd = dir.Path();
    o.input = "book import " + ECO_PGN + "\nbook save book.bin\n";
    ExpectCleanExit(RunQuelm(o));
    const std::string first = dir.Read("book.bin");
    ASSERT_EQ(first.size(), 12u * 3839);
    o.input = "book save book.bin\n";
    for (int run = 0; run < 2; run++) {
        RunResult r = RunQuelm(o);
        ExpectCleanExit(r);
        EXPECT_EQ(MaskSeed(r.out), BANNER + "book.bin: 3839 nodes\nseed = N\n\nwriting book.bin...\n");
        EXPECT_EQ(dir.Read("book.bin"), first);
    }
}

TEST(BookCommands, SessionAndLog)
{
    TempDir dir;
    dir.Write("empty.bin", "");
    RunOptions o;
    o.cwd = dir.Path();
    o.args = {"-log"};
    o.input = "book clean\nbook save one.bin\nbook load empty.bin\nbook load one.bin\nbook load one.bin\n"
              "book save three.bin\nbook load nothing.bin\nbook save no/such/dir/x.bin\n"
              "book import nothing.pgn\nbook import x.pgn 5x\nbook import " +
        ECO_PGN + " 10 w\nbook cleanup\nbook clean\nbk\n";
    RunResult r = RunQuelm(o);
    ExpectCleanExit(r);
    const std::string lines = "writing one.bin...\n"
                              "empty.bin: 1 nodes\n"
                              "one.bin: 1 nodes\n"
                              "one.bin: 1 nodes\n"
                              "writing three.bin...\n"
                              "can't open nothing.bin\n"
                              "can't write no/such/dir/x.bin, book not saved\n"
                              "can't open nothing.pgn\n"
                              "usage: book import <file.pgn> [maxPly] [w|b]\n"
                              "maxPly = 10\n"
                              "white's moves only\n";
    const std::string out = AfterStartup(r.out);
    EXPECT_EQ(out.substr(0, lines.size()), lines);
    // The progress lines and the count of games go to the screen only.
    EXPECT_NE(out.find("Games: 1, nodes: 1\r"), std::string::npos);
    EXPECT_EQ(out.substr(out.rfind('\r') + 1), "Games: 2014, nodes: 1966\n \n\n");
    const std::string log = dir.Read("quelm.log");
    EXPECT_EQ(log.substr(log.find("book clean\n")),
        "book clean\nbook save one.bin\nwriting one.bin...\nbook load empty.bin\nempty.bin: 1 nodes\n"
        "book load one.bin\none.bin: 1 nodes\nbook load one.bin\none.bin: 1 nodes\n"
        "book save three.bin\nwriting three.bin...\nbook load nothing.bin\ncan't open nothing.bin\n"
        "book save no/such/dir/x.bin\ncan't write no/such/dir/x.bin, book not saved\n"
        "book import nothing.pgn\ncan't open nothing.pgn\n"
        "book import x.pgn 5x\nusage: book import <file.pgn> [maxPly] [w|b]\n"
        "book import " +
            ECO_PGN + " 10 w\nmaxPly = 10\nwhite's moves only\nbook cleanup\nbook clean\nbk\n \n\n");
    // One record of the initial position with count 1, then the same loaded twice onto the cleared book.
    EXPECT_EQ(dir.Read("one.bin"), std::string("\xe7\x57\x0b\x1e\xbc\xca\x81\x14\x01\x00\x00\x00", 12));
    EXPECT_EQ(dir.Read("three.bin"), std::string("\xe7\x57\x0b\x1e\xbc\xca\x81\x14\x03\x00\x00\x00", 12));
}

}  // namespace

namespace {

// A book move is played without a search: its thinking line, then the move; under UCI the book's
// listing and the move as a variation of depth 1, so that a front end's analysis shows it.
TEST(BookMoves, PlayedInsteadOfASearch)
{
    TempDir dir;
    dir.Write("book.txt", "e2e4 e7e5\n");
    RunOptions o;
    o.cwd = dir.Path();
    o.input = "xboard\npost\nnew\ngo\nquit\n";
    RunResult r = RunQuelm(o);
    ExpectCleanExit(r);
    const std::string expected = "\n" + START_FEN_LINE + "\n 0 0 0 0      (e4 100%)\n\nmove e2e4\n\n";
    EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
    // The book line is thinking: none before "post".
    o.input = "xboard\nnew\ngo\nquit\n";
    r = RunQuelm(o);
    ExpectCleanExit(r);
    EXPECT_NE(r.out.find("\n" + START_FEN_LINE + "\n\nmove e2e4\n\n"), std::string::npos) << r.out;

    o.input = "uci\nposition startpos\ngo wtime 60000 btime 60000\nquit\n";
    r = RunQuelm(o);
    ExpectCleanExit(r);
    EXPECT_NE(r.out.find("uciok\ninfo string book move from OwnBook: e4 100%\n"
                         "info depth 1 score cp 0 time 1 nodes 0 pv e2e4\n\nbestmove e2e4\n"),
        std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("info multipv"), std::string::npos) << r.out;
}

// "go infinite" is an analysis: neither book is asked, the position is searched until "stop".
TEST(BookMoves, NoneDuringAnInfiniteSearch)
{
    for (const std::string& book : {"book import " + TestData("book/games.pgn") + "\n",
             "setoption name BookFile value " + TestData("book/polyglot.bin") + "\n"}) {
        SCOPED_TRACE(book);
        Session s;
        s.Send(book + "position startpos\ngo wtime 60000 btime 60000\n");
        ASSERT_TRUE(s.WaitFor("info depth 1 score cp 0 time 1 nodes 0 pv "));
        ASSERT_TRUE(s.WaitFor("\nbestmove "));
        s.Send("go infinite\n");
        ASSERT_TRUE(s.WaitFor("info multipv 1 depth 3 "));
        EXPECT_EQ(s.Output().find("book move", s.Output().find("bestmove")), std::string::npos) << s.Output();
        s.Send("stop\n");
        ASSERT_TRUE(s.WaitFor("bestmove "));
        s.Send("quit\n");
        ExpectCleanExit(s.Wait());
    }
}

}  // namespace
