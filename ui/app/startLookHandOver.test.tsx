// @vitest-environment jsdom
// The static start look stays while the page would only draw the same look again, and goes in the
// commit of the first other screen; windows the shell did not mark draw the start screen themselves.
import './testStoreEnv';
import { act, render, screen } from '@testing-library/react';
import { emptyMailbox } from '../model/mailbox';

vi.hoisted(() => {
  window.matchMedia ??= (() => ({ matches: false, addEventListener() {}, removeEventListener() {} })) as never;
});

import { mailStore } from '../store/port';
import { lockStore } from '../lock/lockStore';
import { Root } from './Root';
import { StartupScreen } from './StartupScreen';

function staticLook(marked: boolean) {
  document.body.innerHTML = '<main id="start-look"></main>';
  document.documentElement.toggleAttribute('data-start', marked);
}

async function startLoading() {
  lockStore.setState({ status: 'unlocked', check: async () => {} } as never);
  mailStore.setState({ init: async () => {}, ready: false, mailbox: null } as never);
  await act(async () => {
    render(<Root />);
  });
}

afterEach(() => document.documentElement.removeAttribute('data-start'));

describe('the hand-over from the static start look', () => {
  it('keeps the static look while the store loads, then takes it away with the first-run page', async () => {
    staticLook(true);
    await startLoading();
    expect(document.getElementById('start-look')).not.toBeNull();
    expect(screen.queryByTestId('startup')).toBeNull();
    await act(async () => {
      mailStore.setState({ ready: true, mailbox: emptyMailbox() } as never);
    });
    expect(document.querySelector('.shell')).not.toBeNull();
    expect(document.getElementById('start-look')).toBeNull();
  });

  it('draws the start screen itself in a window the shell did not mark', async () => {
    staticLook(false);
    await startLoading();
    expect(screen.getByTestId('startup')).toBeTruthy();
  });

  it('draws the start screen itself once the static look is gone', () => {
    document.body.innerHTML = '';
    document.documentElement.setAttribute('data-start', '');
    render(<StartupScreen />);
    expect(screen.getByTestId('startup')).toBeTruthy();
  });
});
