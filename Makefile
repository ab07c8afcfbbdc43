# The two commands a new user types: `make demo` and `make test`.
BUILD ?= build
BUILD_ASAN ?= build-asan
BUILD_FUZZ ?= build-fuzz
BUILD_DEB ?= build-deb
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all build demo test test-sanitize bench fuzz fuzz-smoke install package setup clean

all: build

setup:
	@scripts/setup.sh

$(BUILD)/build.ninja: | setup
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: setup $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# Only what the demo runs: the command and the libraries it links. It runs in
# the build folder, so its plot lands there and the checkout stays clean.
demo: setup $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target irlearner_cli
	cd $(BUILD) && ./irlearner demo

# ctest names a skipped test and not why; its log holds the reason.
test: build
	@status=0; ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) || status=$$?; \
	  scripts/skip-reasons.sh $(BUILD)/Testing/Temporary/LastTest.log; exit $$status

test-sanitize: setup
	cmake -S . -B $(BUILD_ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DIRLEARNER_SANITIZE=ON -DIRLEARNER_BENCH=OFF
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(BUILD_ASAN) --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done

fuzz: setup
	CC=clang CXX=clang++ cmake -S . -B $(BUILD_FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DIRLEARNER_FUZZ=ON -DIRLEARNER_BENCH=OFF
	cmake --build $(BUILD_FUZZ) -j $(JOBS)

fuzz-smoke: fuzz
	scripts/fuzz-smoke.sh $(BUILD_FUZZ)

# `make install PREFIX=/opt/irlearner` (DESTDIR=... stages it elsewhere).
# A release build: warnings stay warnings (IRLEARNER_WERROR=OFF, kept in
# $(BUILD)'s cache; `cmake -DIRLEARNER_WERROR=ON $(BUILD)` turns it back on).
install: build
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) -DIRLEARNER_WERROR=OFF
	cmake --build $(BUILD) -j $(JOBS)
	cmake --install $(BUILD)

# The Debian package, built under /usr with Debian's hardening flags and
# warnings left as warnings, then its file list, dependencies and lintian's
# verdict checked.
package: setup
	export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
	CXXFLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	  LDFLAGS="$$(dpkg-buildflags --get LDFLAGS)" \
	  cmake -S . -B $(BUILD_DEB) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
	  -DIRLEARNER_TESTS=OFF -DIRLEARNER_BENCH=OFF -DIRLEARNER_WERROR=OFF
	cmake --build $(BUILD_DEB) -j $(JOBS)
	cd $(BUILD_DEB) && cpack -G DEB
	scripts/check-deb.sh $(BUILD_DEB)/irlearner_*.deb

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_FUZZ) $(BUILD_DEB)
