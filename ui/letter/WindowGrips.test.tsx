// @vitest-environment jsdom
import { cleanup, fireEvent, render } from '@testing-library/react';
import { installScriptedShell, removeScriptedShell } from '../bridge/testing/scriptedShell';
import { WindowGrips } from './WindowGrips';

// jsdom has no PointerEvent; a mouse event carries the button the grips read.
beforeAll(() => {
  (globalThis as Record<string, unknown>).PointerEvent ??= class extends MouseEvent {};
});

afterEach(() => {
  cleanup();
  removeScriptedShell();
});

describe('the letter window grips', () => {
  it('start the shell resize from the side pressed, with the primary button only', async () => {
    const calls = installScriptedShell(() => ({ ok: true, value: null }));
    const { container } = render(<WindowGrips />);
    const grip = (d: string) => container.querySelector(`[data-grip="${d}"]`)!;
    expect([...container.querySelectorAll('[data-grip]')].map((g) => (g as HTMLElement).dataset.grip)).toEqual([
      'North',
      'South',
      'West',
      'East',
      'NorthWest',
      'NorthEast',
      'SouthWest',
      'SouthEast',
    ]);
    expect((grip('West') as HTMLElement).style.cssText).toContain('top: 16px; bottom: 16px; width: 7px');
    expect((grip('SouthEast') as HTMLElement).style.cssText).toContain('width: 15px; height: 15px');
    fireEvent.pointerDown(grip('NorthEast'), { button: 0 });
    fireEvent.pointerDown(grip('South'), { button: 2 });
    await vi.waitFor(() => expect(calls.map((c) => [c.cmd, c.args])).toEqual([['window:start_resize_dragging', { direction: 'NorthEast' }]]));
  });
});
