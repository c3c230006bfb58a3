# The two commands a newcomer needs: `make run` and `make test`. Both install what is missing first.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 5

.PHONY: all deps run test profile release bench fuzz fuzz-smoke format clean

all: release

deps:
	@bash scripts/install-deps

# The release build is optimised with the counts of one run of the war world, made just before by
# the profile preset's instrumented build.
profile: deps
	cmake --preset profile >/dev/null
	cmake --build --preset profile -j $(JOBS) --target profile_run

release: profile
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	@ln -sfn release/bin build/bin
	@ln -sfn release/disc build/disc

# Without a display the game runs headless; the picture of its last frame is then asked for.
RUN_HEADLESS = $(if $(DISPLAY)$(WAYLAND_DISPLAY),,--headless --frames 300 --screenshot 300:build/game-headless.png)

run: release
	./build/release/bin/game --disc build/release/disc $(RUN_HEADLESS)

test: deps
	cmake --preset test >/dev/null
	cmake --build --preset test -j $(JOBS)
	ctest --preset test -j $(JOBS)

bench: release
	@for b in build/release/bench/bench_*; do echo "== $$b"; $$b; done

fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)

# Runs every fuzz target for a few seconds on a scratch copy of its seed corpus and prints how many
# inputs each ran a second.
fuzz-smoke: fuzz
	@bash scripts/fuzz-smoke $(FUZZ_SECONDS)

format:
	git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf build
