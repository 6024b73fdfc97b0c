// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Tooltip } from './controls';

afterEach(cleanup);

function draw(handlers: { onFocus?(): void; onPointerEnter?(): void; onClick?(): void } = {}) {
  render(
    <div>
      <Tooltip label="Actualizar" delay={0}>
        <button type="button" aria-label="refrescar" {...handlers} />
      </Tooltip>
      <button type="button">otro</button>
    </div>,
  );
  return () => screen.getByRole('button', { name: 'refrescar' });
}

describe('a tooltip', () => {
  it('draws only its child until the pointer or the focus reaches it', () => {
    const button = draw();
    // No tooltip machinery on the child yet (a mounted trigger marks its state on it).
    expect(button().hasAttribute('data-state')).toBe(false);
    fireEvent.click(button());
    expect(button().hasAttribute('data-state')).toBe(false);
    fireEvent.pointerEnter(button());
    expect(button().getAttribute('data-state')).toBe('closed');
  });

  it('shows on keyboard focus, with the focus kept on the redrawn child', () => {
    const button = draw();
    act(() => button().focus());
    expect(document.activeElement).toBe(button());
    expect(screen.getByRole('tooltip').textContent).toBe('Actualizar');
  });

  it('stays as drawn on a focus that comes with a press, so the press ends on the same child', () => {
    const button = draw();
    const pressed = button();
    fireEvent.pointerDown(pressed);
    act(() => pressed.focus());
    expect(button()).toBe(pressed);
    expect(pressed.hasAttribute('data-state')).toBe(false);
    expect(document.activeElement).toBe(pressed);
  });

  it("keeps the child's own handlers", () => {
    const onFocus = vi.fn();
    const onPointerEnter = vi.fn();
    const onClick = vi.fn();
    const button = draw({ onFocus, onPointerEnter, onClick });
    fireEvent.pointerEnter(button());
    act(() => button().focus());
    fireEvent.click(button());
    expect(onPointerEnter).toHaveBeenCalledTimes(1);
    expect(onFocus).toHaveBeenCalled();
    expect(onClick).toHaveBeenCalledTimes(1);
  });

  it('leaves the focus where it went when it moved on before the redraw', () => {
    const button = draw();
    act(() => {
      button().focus();
      screen.getByRole('button', { name: 'otro' }).focus();
    });
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'otro' }));
  });
});
