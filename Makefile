# Front door: make run | make test | make bench | make match | make deps | make EXE=PATH
# JOBS sets the build parallelism, FUZZ_SECONDS the time of each fuzz target in make test,
# ARGS the command-line options of make run (for example ARGS="-log -hash 64").
# make match: GAMES, TC (xboard's minutes:seconds), INC (seconds), OPPONENT (an xboard engine) and
# PROTOCOL (xboard, or uci through polyglot), for example make match GAMES=20 TC=1:00 INC=0.5.
# make bench: BEFORE names an earlier quelm binary whose node rate is listed beside this build's.
# make EXE=PATH [CXX=COMPILER]: the release engine alone, built as make run builds it, copied to PATH
# (as OpenBench's workers build an engine: make -j EXE=PATH CXX=...); make's -jN sets its
# parallelism unless JOBS does.

JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
ARGS ?=
GAMES ?= 10
TC ?= 0:30
INC ?= 0.2
OPPONENT ?= fairymax
PROTOCOL ?= xboard
export JOBS FUZZ_SECONDS
# The profile-guided build builds the engine a first time inside the build: the same parallelism.
export CMAKE_BUILD_PARALLEL_LEVEL = $(JOBS)

.PHONY: run test bench match deps release engine clean

run: release
	@bash scripts/run.sh $(ARGS)

test: deps
	@bash scripts/test.sh

bench: deps
	@bash scripts/bench.sh

# Ten minutes a game bounds the run.
match: deps release
	@bash tests/clients/match.sh build/release/quelm $(PROTOCOL) $(GAMES) $(TC) $(INC) "$(OPPONENT)" \
	    $$(( $(GAMES) * 600 + 120 ))

deps:
	@bash scripts/deps.sh

# The engine alone, with only what its build needs; a first configuration leaves the tests out, and
# make test turns them on.
release:
	@bash scripts/deps.sh run
	@test -f build/release/CMakeCache.txt || \
	    cmake --preset release -DQUELM_TESTS=OFF -DQUELM_BENCHMARKS=OFF -DQUELM_CLIENT_TESTS=OFF >/dev/null
	@cmake --build --preset release -j $(JOBS) --target quelm

# With EXE and no target, the engine at EXE and nothing else. CXX counts when it is given, not as
# make's own default.
ifdef EXE
.DEFAULT_GOAL := engine
endif
engine:
	@bash scripts/build_engine.sh "$(EXE)" "$(if $(filter default,$(origin CXX)),,$(CXX))" \
	    "$(if $(filter file,$(origin JOBS)),$(patsubst -j%,%,$(filter -j%,$(MAKEFLAGS))),$(JOBS))"

clean:
	rm -rf build
