# The two commands of a fresh machine: `make example` and `make test`.
BUILD_DIR ?= build
EXAMPLE ?= titan_lambert
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# The tests need GoogleTest and the benchmarks Google Benchmark; OFF builds
# without them (CMake options of the same names).
SKYRT_TESTS ?= ON
SKYRT_BENCHMARKS ?= ON

# Debian packages of the build: CMake, the compiler and the netCDF C library
# for the programs; GoogleTest, Google Benchmark and the distribution's
# Python with numpy, xarray, netCDF4, matplotlib, venv, pip, setuptools and
# pytest for the tests and benchmarks. `deps` installs the missing ones with apt-get when make runs as
# root, and otherwise names them and stops.
DEB_PACKAGES ?=
# What the Python package needs and installs with.
PYTHON_DEB_PACKAGES = python3-numpy python3-xarray python3-netcdf4 python3-matplotlib python3-venv python3-pip \
  python3-setuptools
DEB_PACKAGES += cmake g++ libnetcdf-dev libhdf5-dev
DEB_PACKAGES += $(if $(filter ON,$(SKYRT_TESTS)),libgtest-dev $(PYTHON_DEB_PACKAGES) python3-pytest)
DEB_PACKAGES += $(if $(filter ON,$(SKYRT_BENCHMARKS)),libbenchmark-dev)
# GNU parallel for the sweep tests of the parallel backend: installed when
# make can (as root); without it those tests are skipped.
DEB_PACKAGES += $(if $(filter ON,$(SKYRT_TESTS)),$(if $(filter 0,$(shell id -u)),parallel))
# The distribution's Python, which has the packages above.
PYTHON ?= /usr/bin/python3

# The build folder is configured again when the options change.
CONFIGURED = $(BUILD_DIR)/configured-tests-$(SKYRT_TESTS)-benchmarks-$(SKYRT_BENCHMARKS)

.PHONY: all deps build programs test example examples bench clean test-slurm python-env

all: build

deps:
	@missing=$$(for p in $(DEB_PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	  else echo "missing packages (install them, or run make as root): $$missing"; exit 1; fi; fi

$(CONFIGURED): | deps
	rm -f $(BUILD_DIR)/configured-*
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DSKYRT_TESTS=$(SKYRT_TESTS) -DSKYRT_BENCHMARKS=$(SKYRT_BENCHMARKS)
	touch $@

# Everything: the programs, the tests and the benchmarks.
build: $(CONFIGURED)
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The two programs alone, all that an example needs.
programs: $(CONFIGURED)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target layerbuild skyadd

# The C++ tests, then the Python package's tests and the sweep tests
# against the built programs.
PYTEST = SKYRT_BUILD_DIR=$(abspath $(BUILD_DIR)) PYTHONDONTWRITEBYTECODE=1 $(PYTHON) -m pytest -p no:cacheprovider
test: build
	cd $(BUILD_DIR) && SKYRT_JOBS=$(JOBS) ctest --output-on-failure --no-tests=error -j $(JOBS)
	$(PYTEST) -q python/tests
	$(PYTEST) -q tests/sweeps --ignore=tests/sweeps/test_slurm.py

# The Python package and its `skyrt` command in a virtual environment that
# sees Debian's numpy, xarray, netCDF4 and matplotlib; pip downloads nothing.
VENV ?= $(HOME)/skyrt-env
python-env:
	@$(MAKE) --no-print-directory deps DEB_PACKAGES="$(PYTHON_DEB_PACKAGES)"
	$(PYTHON) -m venv --system-site-packages $(VENV)
	$(VENV)/bin/pip install --no-build-isolation --no-index ./python
	@echo "installed: $(VENV)/bin/skyrt"

example: programs
	./examples/run_example.sh $(BUILD_DIR) $(EXAMPLE)

# Every example against its reference albedos; after a deliberate change of
# the physics: ./examples/check_examples.sh $(BUILD_DIR) --update
examples: programs
	./examples/check_examples.sh $(BUILD_DIR)

# The sweeps of the examples as Slurm array jobs on a one-node cluster that
# the test starts and stops (as root; slurm-wlm and munge are installed when
# missing): a step of CI.
SLURM_DEB_PACKAGES = slurm-wlm munge
test-slurm: programs
	@$(MAKE) --no-print-directory deps DEB_PACKAGES="$(SLURM_DEB_PACKAGES)"
	$(PYTEST) -v tests/sweeps/test_slurm.py

bench: build
	./bench/run_bench.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)

.PHONY: sanitize fuzz

# The sanitizer build: every test and the example, built with
# AddressSanitizer, UndefinedBehaviorSanitizer and the standard library's
# subscript checks in a folder of their own.
# A sanitizer report ends the program with status 86 (address) or 87
# (undefined behaviour), which no test takes for a status of the programs.
SANITIZE_BUILD_DIR ?= build-sanitize
SANITIZE_FLAGS = -g -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS -fsanitize=address,undefined -fno-sanitize-recover=all
SANITIZE_ENV = ASAN_OPTIONS=exitcode=86:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1 \
  LSAN_OPTIONS=suppressions=$(abspath tests/support/lsan_suppressions.txt) \
  UBSAN_OPTIONS=exitcode=87:print_stacktrace=1

# Both check builds are configured again when this file (their flags) changes.
$(SANITIZE_BUILD_DIR)/CMakeCache.txt: Makefile
	cmake -S . -B $(SANITIZE_BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DSKYRT_BENCHMARKS=OFF \
	  -DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)"

sanitize: $(SANITIZE_BUILD_DIR)/CMakeCache.txt
	cmake --build $(SANITIZE_BUILD_DIR) -j $(JOBS)
	cd $(SANITIZE_BUILD_DIR) && $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS) -E SameOutputsAsUnoptimisedBuild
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
