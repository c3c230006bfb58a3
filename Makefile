# The two commands a newcomer needs: `make run` and `make test`. Both install what is missing first.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 5

.PHONY: all deps run plain test profile release bench fuzz fuzz-smoke format clean

all: release

deps:
	@bash scripts/install-deps

# Configures preset $(1) when its build folder is new or the presets have changed since; after that
# the build runs CMake again by itself when a CMakeLists.txt changes.
configure = @[ build/$(1)/configured.stamp -nt CMakePresets.json ] || \
	{ cmake --preset $(1) >/dev/null && touch build/$(1)/configured.stamp; }

# One optimised build of the game and its demo disc, without profile counts: what `make run` needs.
plain: deps
	$(call configure,plain)
	cmake --build --preset plain -j $(JOBS) --target game disc
	@ln -sfn plain/bin build/bin
	@ln -sfn plain/disc build/disc

# The profile-guided release is optimised with the counts of one run of the war world, made just
# before by the profile preset's instrumented build (again only when that build changed).
profile: deps
	$(call configure,profile)
	cmake --build --preset profile -j $(JOBS) --target profile_run

release: profile
	$(call configure,release)
	cmake --build --preset release -j $(JOBS)
	@ln -sfn release/bin build/bin
	@ln -sfn release/disc build/disc

# Without a display the game runs headless; the picture of its last frame is then asked for.
RUN_HEADLESS = $(if $(DISPLAY)$(WAYLAND_DISPLAY),,--headless --frames 300 --screenshot 300:build/game-headless.png)

run: plain
	./build/plain/bin/game --disc build/plain/disc $(RUN_HEADLESS)

test: deps
	$(call configure,test)
	cmake --build --preset test -j $(JOBS)
	ctest --preset test -j $(JOBS)

bench: release
	@for b in build/release/bench/bench_*; do echo "== $$b"; $$b; done

# Only the fuzz targets and what they link: the game, the tools and the disc are the other builds'.
fuzz: deps
	$(call configure,fuzz)
	cmake --build --preset fuzz -j $(JOBS) --target fuzz_targets

# Runs every fuzz target for a few seconds on a scratch copy of its seed corpus and prints how many
# inputs each ran a second.
fuzz-smoke: fuzz
	@bash scripts/fuzz-smoke $(FUZZ_SECONDS)

format:
	git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf build
