# The two commands of a fresh machine: `make test` and `make example`.
BUILD_DIR ?= build
EXAMPLE ?= titan_lambert
JOBS ?= 2

.PHONY: all build test example examples bench clean

all: build

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release

build: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

example: build
	./examples/run_example.sh $(BUILD_DIR) $(EXAMPLE)

# Every example against its reference albedos; after a deliberate change of
# the physics: ./examples/check_examples.sh $(BUILD_DIR) --update
examples: build
	./examples/check_examples.sh $(BUILD_DIR)

bench: build
	./bench/run_bench.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
