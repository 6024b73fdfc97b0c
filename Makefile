# The two commands of the README: `make run` and `make test`.
.PHONY: run test lint build build-test setup bench clean

setup:
	bash scripts/setup

run: setup
	bash scripts/run

test: setup
	bash scripts/test

lint: setup
	bash scripts/lint

bench: setup
	bash scripts/bench

clean:
	rm -rf build ui/dist
