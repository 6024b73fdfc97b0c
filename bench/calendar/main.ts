import '../../ui/calendar/bench/calendarBench';
