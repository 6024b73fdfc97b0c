import '../../ui/views/bench/deskBench';
