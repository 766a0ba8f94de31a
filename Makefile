# The two commands of a fresh machine: `make test` and `make example`.
BUILD_DIR ?= build
EXAMPLE ?= titan_lambert
JOBS ?= 2

.PHONY: all build test example bench clean deps test-slurm

all: build

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release

build: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

example: build
	./examples/run_example.sh $(BUILD_DIR) $(EXAMPLE)

bench: build
	./bench/run_bench.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)

# Debian packages the build and the tests use; `deps` installs the missing
# ones when make runs as root and names them otherwise.
DEB_PACKAGES ?=
# Sweeps: GNU parallel for the parallel backend (its test is skipped without
# it), slurm-wlm and munge for the Slurm test of CI. None of them is needed to
# build or to run `make test`, so they are asked for only when make can
# install them (as root).
DEB_PACKAGES += $(if $(filter 0,$(shell id -u)),parallel slurm-wlm munge)
deps:
	@missing=$$(for p in $(DEB_PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	  else echo "missing packages (install them, or run make as root): $$missing"; exit 1; fi; fi

# The sweep of the examples as Slurm array jobs on a one-node cluster that the
# test starts and stops (root, slurm-wlm and munge): a step of CI.
test-slurm: build
	cd tests/sweeps && SKYRT_BIN=$(abspath $(BUILD_DIR)) PYTHONDONTWRITEBYTECODE=1 python3 -m unittest -v test_slurm
