// @vitest-environment jsdom
import { act } from '@testing-library/react';
import { renderViews } from '../../components/renderViews';
import { account, mailboxWith } from '../../model/testkit';
import { AccountSweep, SWEEP_MS } from './AccountSweep';

const mailbox = mailboxWith([], { accounts: [account('acc-1', { color: '#2c4fd6' })] });
const sweep = () => document.querySelector<HTMLElement>('[data-account-sweep]');

function reduceMotion(on: boolean) {
  window.matchMedia = ((query: string) => ({ matches: on && query.includes('reduce'), media: query })) as never;
}

afterEach(() => vi.useRealTimers());

describe('AccountSweep', () => {
  it('crosses the area once per account switch in the account colour, not on the first drawing', () => {
    vi.useFakeTimers();
    reduceMotion(false);
    const { store } = renderViews(<AccountSweep />, mailbox);
    expect(sweep()).toBeNull();
    act(() => store.setState({ accountId: 'acc-1', accountPulse: 1 }));
    expect(sweep()!.style.getPropertyValue('--sweep')).toBe('#2c4fd6');
    act(() => vi.advanceTimersByTime(SWEEP_MS));
    expect(sweep()).toBeNull();
    act(() => store.setState({ accountId: '', accountPulse: 2 }));
    expect(sweep()!.style.getPropertyValue('--sweep')).toBe('var(--wax)');
  });

  it('stays still when the system asks for reduced motion', () => {
    reduceMotion(true);
    const { store } = renderViews(<AccountSweep />, mailbox);
    act(() => store.setState({ accountPulse: 1 }));
    expect(sweep()).toBeNull();
  });
});
