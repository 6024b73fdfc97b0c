import '../../ui/compose/bench/composeBench';
