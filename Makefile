# The two commands of a fresh machine: `make test` and `make example`.
BUILD_DIR ?= build
EXAMPLE ?= titan_lambert
JOBS ?= 2

.PHONY: all build test example bench clean

all: build

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release

build: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

example: build
	./examples/run_example.sh $(BUILD_DIR) $(EXAMPLE)

bench: build
	./bench/run_bench.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)

.PHONY: deps sanitize fuzz

# Distribution packages: `deps` installs the missing ones with apt-get when
# make runs as root, and otherwise names them and stops.
DEB_PACKAGES ?=
deps:
	@missing=$$(for p in $(DEB_PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	  else echo "missing packages (install them, or run make as root): $$missing"; exit 1; fi; fi

# The sanitizer build: every test and the example, built with
# AddressSanitizer, UndefinedBehaviorSanitizer and the standard library's
# subscript checks in a folder of their own.
# A sanitizer report ends the program with status 86 (address) or 87
# (undefined behaviour), which no test takes for a status of the programs.
SANITIZE_BUILD_DIR ?= build-sanitize
SANITIZE_FLAGS = -g -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS -fsanitize=address,undefined -fno-sanitize-recover=all
SANITIZE_ENV = ASAN_OPTIONS=exitcode=86:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1 \
  UBSAN_OPTIONS=exitcode=87:print_stacktrace=1

# Both check builds are configured again when this file (their flags) changes.
$(SANITIZE_BUILD_DIR)/CMakeCache.txt: Makefile
	cmake -S . -B $(SANITIZE_BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DSKYRT_BENCHMARKS=OFF \
	  -DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)"

sanitize: $(SANITIZE_BUILD_DIR)/CMakeCache.txt
	cmake --build $(SANITIZE_BUILD_DIR) -j $(JOBS)
	cd $(SANITIZE_BUILD_DIR) && $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS)
	$(SANITIZE_ENV) ./examples/run_example.sh $(SANITIZE_BUILD_DIR) $(EXAMPLE) >/dev/null

# Fuzzing: the libFuzzer harnesses of fuzz/, built by clang (libFuzzer is
# part of clang; clang-14 and libclang-rt-14-dev are installed when missing)
# with both sanitizers, each run for FUZZ_SECONDS, all at the same time.
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SECONDS ?= 10
FUZZ_CXX ?= clang++-14
FUZZ_DEB_PACKAGES = clang-14 libclang-rt-14-dev

$(FUZZ_BUILD_DIR)/CMakeCache.txt: Makefile
	@$(MAKE) --no-print-directory deps DEB_PACKAGES="$(FUZZ_DEB_PACKAGES)"
	cmake -S . -B $(FUZZ_BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) \
	  -DSKYRT_FUZZ=ON -DSKYRT_BENCHMARKS=OFF

fuzz: $(FUZZ_BUILD_DIR)/CMakeCache.txt
	cmake --build $(FUZZ_BUILD_DIR) --target fuzzers -j $(JOBS)
	./fuzz/run_fuzzers.sh $(FUZZ_BUILD_DIR) $(FUZZ_SECONDS)
