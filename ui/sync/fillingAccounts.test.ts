import { accountsToFetchAgain, type AccountFetchOutcome } from './fillingAccounts';

const ok = (accountId: string, remaining: number): AccountFetchOutcome => ({ accountId, remaining, failed: false });
const failed = (accountId: string): AccountFetchOutcome => ({ accountId, remaining: 0, failed: true });
const both = [{ id: 'pop' }, { id: 'imap' }];

describe('accountsToFetchAgain', () => {
  it.each([
    { name: 'one of two accounts left mail: it follows at once', outcomes: [ok('pop', 90), ok('imap', 0)], accounts: both, watching: true, again: ['pop'] },
    { name: 'two filling accounts both follow', outcomes: [ok('pop', 1), ok('imap', 940)], accounts: both, watching: true, again: ['pop', 'imap'] },
    { name: 'nothing left: the normal interval', outcomes: [ok('pop', 0), ok('imap', 0)], accounts: both, watching: true, again: [] },
    { name: 'the filling account failed: the interval, with its alert', outcomes: [failed('pop'), ok('imap', 0)], accounts: both, watching: true, again: [] },
    {
      name: "another account's failure does not hold up the filling one",
      outcomes: [ok('pop', 90), failed('imap')],
      accounts: both,
      watching: true,
      again: ['pop'],
    },
    { name: 'the account was removed during the run: it stops', outcomes: [ok('pop', 90)], accounts: [{ id: 'imap' }], watching: true, again: [] },
    { name: 'the window stopped watching (going down): it stops', outcomes: [ok('pop', 90)], accounts: both, watching: false, again: [] },
    { name: 'a fetch of no account', outcomes: [], accounts: both, watching: true, again: [] },
  ])('$name', ({ outcomes, accounts, watching, again }) => {
    expect(accountsToFetchAgain(outcomes, accounts, watching)).toEqual(again);
  });
});
