// @vitest-environment jsdom
import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Contact } from '../../model/types';
import { useDragStart, type DragItem } from './drag';
import { pointerHeld } from './pointerHold';

// jsdom has no PointerEvent nor hit testing: a mouse event carries the coordinates, and the point
// is looked up in the boxes the test gives its targets.
(globalThis as Record<string, unknown>).PointerEvent ??= class extends MouseEvent {};

const contact: Contact = { id: 'c1', name: 'Ana', email: 'ana@pelmora.test', hue: 10 } as Contact;
const item: DragItem = { kind: 'contact', contact };
const boxes = new Map<Element, DOMRect>();
const box = (el: Element, x: number, y: number, width: number, height: number) => {
  const rect = { x, y, width, height, left: x, top: y, right: x + width, bottom: y + height } as DOMRect;
  boxes.set(el, rect);
  el.getBoundingClientRect = () => rect;
};

function Page({ onDrop }: { onDrop: (item: DragItem, target: string | null) => void }) {
  const start = useDragStart(onDrop);
  return (
    <div>
      <button type="button" className="cal-rail__contact" onPointerDown={(e) => start(item, e.currentTarget, e.clientX, e.clientY)}>
        Ana
      </button>
      <div className="cal-cell" data-drop="day-2026-03-18" style={{ borderRadius: '10px' }} />
      <div className="cal-cell" data-drop="day-2026-03-19" style={{ borderRadius: '10px' }} />
      <div className="cal-hours__dayhead" data-drop="day-2026-03-20" />
    </div>
  );
}

const at = (x: number, y: number) => ({ clientX: x, clientY: y, bubbles: true, button: 0 });
const move = (x: number, y: number) => act(() => void window.dispatchEvent(new PointerEvent('pointermove', at(x, y))));
const up = (x: number, y: number) => act(() => void window.dispatchEvent(new PointerEvent('pointerup', at(x, y))));

function setUp() {
  const onDrop = vi.fn();
  const { container } = render(<Page onDrop={onDrop} />);
  const [source, cell, next, head] = [...container.querySelectorAll('button, [data-drop]')];
  box(source, 0, 0, 100, 20);
  box(cell, 200, 100, 150, 96);
  box(next, 360, 100, 150, 96);
  box(head, 520, 0, 150, 40);
  const press = () => act(() => void source.dispatchEvent(new PointerEvent('pointerdown', at(10, 10))));
  return { onDrop, press };
}

const ghost = () => document.querySelector<HTMLElement>('.cal-drag-layer .cal-drag-ghost');
const outline = () => document.querySelector<HTMLElement>('.cal-drag-layer .cal-drop-hover');

describe('dragging onto the calendar', () => {
  beforeEach(() => {
    document.elementFromPoint = (x: number, y: number) =>
      [...boxes].find(([el, r]) => el.isConnected && x >= r.left && x < r.right && y >= r.top && y < r.bottom)?.[0] ?? document.body;
  });
  afterEach(() => {
    boxes.clear();
    document.querySelectorAll('.cal-drag-layer').forEach((el) => el.remove());
  });

  it('a press that moves less than 6 px drops nothing and draws no ghost', () => {
    const { onDrop, press } = setUp();
    press();
    expect(pointerHeld()).toBe(true);
    move(14, 13);
    expect(ghost()).toBeNull();
    up(14, 13);
    expect([onDrop.mock.calls.length, pointerHeld()]).toEqual([0, false]);
  });

  it('the outline lies over the hovered target that shows one, follows it, and the drop lands on the target under the pointer', () => {
    const { onDrop, press } = setUp();
    press();
    move(210, 110);
    expect(ghost()?.style.transform).toBe('translate(218px, 118px)');
    expect(ghost()?.textContent).toBe('Ana');
    const o = outline()!;
    expect([o.hidden, o.style.transform, o.style.width, o.style.height, o.style.borderRadius]).toEqual([
      false,
      'translate(200px, 100px)',
      '150px',
      '96px',
      '10px',
    ]);
    move(370, 150);
    expect([o.hidden, o.style.transform]).toEqual([false, 'translate(360px, 100px)']);
    // a day's head in the week takes drops but shows no outline, as before
    move(530, 10);
    expect(o.hidden).toBe(true);
    move(700, 700);
    expect(o.hidden).toBe(true);
    move(220, 120);
    expect([o.hidden, o.style.transform]).toEqual([false, 'translate(200px, 100px)']);
    up(380, 120);
    expect(onDrop.mock.calls).toEqual([[item, 'day-2026-03-19']]);
    expect([ghost(), outline(), pointerHeld()]).toEqual([null, null, false]);
  });

  it('the click that ends a drag reaches nothing; the next drag draws in the same layer', () => {
    const { onDrop, press } = setUp();
    const clicked = vi.fn();
    document.body.addEventListener('click', clicked);
    press();
    move(210, 110);
    up(530, 10);
    act(() => void document.body.dispatchEvent(new MouseEvent('click', { bubbles: true })));
    expect(clicked).not.toHaveBeenCalled();
    press();
    move(700, 700);
    up(700, 700);
    expect(onDrop.mock.calls).toEqual([
      [item, 'day-2026-03-20'],
      [item, null],
    ]);
    expect(document.querySelectorAll('.cal-drag-layer').length).toBe(1);
    document.body.removeEventListener('click', clicked);
  });
});
