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
# Python with numpy, xarray, netCDF4, matplotlib and pytest for the tests and
# benchmarks. `deps` installs the missing ones with apt-get when make runs as
# root, and otherwise names them and stops.
DEB_PACKAGES ?=
DEB_PACKAGES += cmake g++ libnetcdf-dev
DEB_PACKAGES += $(if $(filter ON,$(SKYRT_TESTS)),libgtest-dev python3-numpy python3-xarray python3-netcdf4 python3-matplotlib python3-pytest)
DEB_PACKAGES += $(if $(filter ON,$(SKYRT_BENCHMARKS)),libbenchmark-dev)
# The distribution's Python, which has the packages above.
PYTHON ?= /usr/bin/python3

# The build folder is configured again when the options change.
CONFIGURED = $(BUILD_DIR)/configured-tests-$(SKYRT_TESTS)-benchmarks-$(SKYRT_BENCHMARKS)

.PHONY: all deps build programs test example examples bench clean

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

# The C++ tests, then the Python package's tests against the built programs.
test: build
	cd $(BUILD_DIR) && ctest --output-on-failure --no-tests=error -j $(JOBS)
	SKYRT_BUILD_DIR=$(abspath $(BUILD_DIR)) PYTHONDONTWRITEBYTECODE=1 \
	  $(PYTHON) -m pytest -q -p no:cacheprovider python/tests

example: programs
	./examples/run_example.sh $(BUILD_DIR) $(EXAMPLE)

# Every example against its reference albedos; after a deliberate change of
# the physics: ./examples/check_examples.sh $(BUILD_DIR) --update
examples: programs
	./examples/check_examples.sh $(BUILD_DIR)

bench: build
	./bench/run_bench.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
