# Front door: make run | make test | make bench | make deps
# JOBS sets the build parallelism, FUZZ_SECONDS the time of each fuzz target in make test,
# ARGS the command-line options of make run (for example ARGS="-log -hash 64").

JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
ARGS ?=
export JOBS FUZZ_SECONDS

.PHONY: run test bench deps release clean

run: release
	@bash scripts/run.sh $(ARGS)

test: deps
	@bash scripts/test.sh

bench: deps
	@bash scripts/bench.sh

deps:
	@bash scripts/deps.sh

release: deps
	@test -f build/release/CMakeCache.txt || cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS) --target quelm

clean:
	rm -rf build
