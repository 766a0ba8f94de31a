# The two commands of a fresh machine: `make test` and `make example`.
BUILD_DIR ?= build
EXAMPLE ?= titan_lambert
JOBS ?= 2

.PHONY: all build test example bench clean deps

# Debian packages the build and the tests need; `deps` installs the missing
# ones when make runs as root.
DEB_PACKAGES ?=
# netCDF results file of skyadd; the Python package and its tests.
DEB_PACKAGES += libnetcdf-dev python3-numpy python3-xarray python3-netcdf4 python3-matplotlib python3-pytest
# The distribution's Python, which has the packages above.
PYTHON ?= /usr/bin/python3

all: build

deps:
	@missing=$$(for p in $(DEB_PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	  else echo "missing packages (install them, or run make as root): $$missing"; exit 1; fi; fi

$(BUILD_DIR)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release

build: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The C++ tests, then the Python package's tests against the built programs.
test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	SKYRT_BUILD_DIR=$(abspath $(BUILD_DIR)) PYTHONDONTWRITEBYTECODE=1 \
	  $(PYTHON) -m pytest -q -p no:cacheprovider python/tests

example: build
	./examples/run_example.sh $(BUILD_DIR) $(EXAMPLE)

bench: build
	./bench/run_bench.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
