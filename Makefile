# The two commands of the README: `make run` and `make test`.
.PHONY: run test build build-test setup bench clean

setup:
	bash scripts/setup

run: setup
	bash scripts/run

test: setup
	bash scripts/test

bench: setup
	bash scripts/bench

clean:
	rm -rf build ui/dist
