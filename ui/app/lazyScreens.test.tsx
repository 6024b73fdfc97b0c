// @vitest-environment jsdom
import './testStoreEnv';
import { act, render, screen } from '@testing-library/react';
import { Suspense, type ComponentType } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { preloadable } from './lazyScreens';

const Page = ({ name }: { name: string }) => <p>page {name}</p>;

const shown = (Screen: ComponentType<{ name: string }>) =>
  render(
    <Suspense fallback={<p>waiting</p>}>
      <Screen name="uno" />
    </Suspense>,
  );

describe('a screen whose code can be fetched ahead', () => {
  it('draws at once, without a fallback, once its code was fetched ahead', async () => {
    const load = vi.fn(async () => Page);
    const Screen = preloadable(load);
    await Screen.preload();
    shown(Screen);
    expect(screen.getByText('page uno')).toBeTruthy();
    expect(screen.queryByText('waiting')).toBeNull();
    await Screen.preload();
    expect(load).toHaveBeenCalledTimes(1);
  });

  it('opened before its code is there, waits for the same fetch', async () => {
    let arrive = (_: typeof Page) => {};
    const load = vi.fn(() => new Promise<typeof Page>((resolve) => (arrive = resolve)));
    const Screen = preloadable(load);
    void Screen.preload();
    shown(Screen);
    expect(screen.getByText('waiting')).toBeTruthy();
    await act(async () => arrive(Page));
    expect(await screen.findByText('page uno')).toBeTruthy();
    expect(load).toHaveBeenCalledTimes(1);
  });

  it('fetches again after a failed fetch', async () => {
    const load = vi.fn().mockRejectedValueOnce(new Error('gone')).mockResolvedValue(Page);
    const Screen = preloadable(load);
    await expect(Screen.preload()).rejects.toThrow('gone');
    await Screen.preload();
    expect(load).toHaveBeenCalledTimes(2);
    shown(Screen);
    expect(screen.getByText('page uno')).toBeTruthy();
  });
});
