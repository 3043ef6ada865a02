# Two commands do everything on a fresh Debian 12 machine (as root):
#   make run    installs what is missing, builds the game and its data, runs it
#   make test   the same set-up, then every test
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
PACKAGES := cmake ninja-build g++ pkg-config libsdl2-dev libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev zlib1g-dev libpng-dev libespeak-ng-dev xvfb xauth libfreetype-dev fonts-dejavu-core tesseract-ocr libfluidsynth-dev fluid-soundfont-gm ccache xdotool
JOBS := $(shell nproc 2>/dev/null || echo 2)
# A window when a display is present; otherwise a headless computer-against-computer match.
HEADLESS := $(if $(DISPLAY)$(WAYLAND_DISPLAY),,--headless --demo)

.PHONY: run test build deps clean

deps:
	@missing=""; for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
		echo "Installing Debian packages:$$missing"; \
		SUDO=""; [ "$$(id -u)" = 0 ] || SUDO=sudo; \
		$$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing; \
	fi

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/tolvar --data $(BUILD)/data $(HEADLESS) $(ARGS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	# The window and the keyboard again on virtual X displays (xdotool presses the keys). The desktop
	# run has a display of its own beside the others: both mostly wait on the game's clock.
	xvfb-run -a -n 110 ctest --test-dir $(BUILD) --output-on-failure -R '^e2e[.]desktop$$' \
		>$(BUILD)/xvfb-desktop.log 2>&1 & desktop=$$!; \
	xvfb-run -a -n 130 ctest --test-dir $(BUILD) --output-on-failure -R '^(e2e[.]window|DisplayKeys[.]|DisplayFrames[.])'; \
	others=$$?; wait $$desktop; ran=$$?; cat $(BUILD)/xvfb-desktop.log; [ $$others -eq 0 ] && [ $$ran -eq 0 ]

clean:
	rm -rf $(BUILD) build-asan
