import { nextSendAttempt } from './outbox';

describe('nextSendAttempt', () => {
  it('backs off 30 s, 2, 5 and 15 min and then an hour after each failure', () => {
    const NOW = new Date(2026, 2, 18, 10, 0);
    expect([1, 2, 3, 4, 5, 9, 0].map((n) => new Date(nextSendAttempt(n, NOW)).getTime() - NOW.getTime())).toEqual([
      30_000, 120_000, 300_000, 900_000, 3_600_000, 3_600_000, 30_000,
    ]);
  });
});
