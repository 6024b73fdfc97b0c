// Testing Library's waits (waitFor, findBy*) give up after one second by default, whatever the
// test's own time-out: on a loaded two-core machine a screen can take longer to show. A real
// hang still fails, at this ceiling or at the test's time-out.
import { configure } from '@testing-library/dom';

configure({ asyncUtilTimeout: 15_000 });
