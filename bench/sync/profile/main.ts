import '../../../ui/app/bench/pagingPage';
