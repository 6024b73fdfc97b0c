// @vitest-environment jsdom
import { act, render, screen } from '@testing-library/react';
import { vi } from 'vitest';

vi.hoisted(() => {
  window.history.replaceState(null, '', '/index.html');
  window.matchMedia ??= (() => ({ matches: false })) as never;
});

// The main frame's file arrives when the test lets it.
const arrival = vi.hoisted(() => {
  let arrive = () => {};
  const arrived = new Promise<void>((resolve) => (arrive = resolve));
  return { arrive, arrived };
});
vi.mock('./MainApp', async () => {
  await arrival.arrived;
  return { MainApp: () => <p>the main frame</p> };
});

import { mailStore } from '../store/port';
import { lockStore } from '../lock/lockStore';
import { Root } from './Root';

describe("the main window while its frame's file is on its way", () => {
  it('keeps the start look, not an empty page, once the store is ready, and shows the frame when it comes', async () => {
    await act(async () => {
      render(<Root />);
      await mailStore.getState().init();
      lockStore.setState({ status: 'open' });
    });
    expect(mailStore.getState().ready).toBe(true);
    expect(screen.getByTestId('startup')).toBeTruthy();
    expect(screen.queryByText('the main frame')).toBeNull();
    await act(async () => {
      arrival.arrive();
      await arrival.arrived;
      await new Promise((resolve) => setTimeout(resolve, 0));
    });
    expect(await screen.findByText('the main frame')).toBeTruthy();
    expect(screen.queryByTestId('startup')).toBeNull();
  });
});
