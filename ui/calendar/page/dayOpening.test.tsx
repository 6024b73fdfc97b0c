// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DAY_OPENING_MS, useDayOpening } from './dayOpening';

const day = new Date(2026, 2, 18);

describe('opening a day from a month cell', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it('plays the opening on that cell first and opens the day once it is over, once', () => {
    const openDay = vi.fn();
    const { result } = renderHook(() => useDayOpening(openDay));
    act(() => result.current.open(day));
    act(() => result.current.open(day));
    expect(result.current.key).toBe('2026-03-18');
    act(() => void vi.advanceTimersByTime(DAY_OPENING_MS - 1));
    expect(openDay).not.toHaveBeenCalled();
    act(() => void vi.advanceTimersByTime(1));
    expect(openDay).toHaveBeenCalledTimes(1);
    expect(openDay).toHaveBeenCalledWith(day);
    expect(result.current.key).toBeNull();
  });

  it('opens at once when the user prefers reduced motion', () => {
    vi.stubGlobal('matchMedia', (q: string) => ({ matches: q.includes('reduce') }));
    const openDay = vi.fn();
    const { result } = renderHook(() => useDayOpening(openDay));
    act(() => result.current.open(day));
    expect(openDay).toHaveBeenCalledTimes(1);
    expect(result.current.key).toBeNull();
  });

  it('a view left during the opening opens nothing', () => {
    const openDay = vi.fn();
    const { result, unmount } = renderHook(() => useDayOpening(openDay));
    act(() => result.current.open(day));
    unmount();
    vi.advanceTimersByTime(DAY_OPENING_MS);
    expect(openDay).not.toHaveBeenCalled();
  });
});
