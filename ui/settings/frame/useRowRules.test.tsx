// @vitest-environment jsdom
import { cleanup, render } from '@testing-library/react';
import { useRef } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { useRowRules } from './useRowRules';

// Rows 40 px high; each element says which row it stands on.
const ROW = 40;
function Strip({ rows }: { rows: number[] }) {
  // rows: group A's button, rule, group B's button, rule, group C's button
  const ref = useRef<HTMLElement>(null);
  useRowRules(ref, '.rule', rows.join());
  const at = (i: number) => (el: HTMLElement | null) => {
    if (el) el.getBoundingClientRect = () => ({ top: rows[i] * ROW + 5, bottom: rows[i] * ROW + 35, height: 30 }) as DOMRect;
  };
  return (
    <nav ref={ref}>
      <div>
        <button ref={at(0)}>Mesa</button>
      </div>
      <span className="rule" ref={at(1)} />
      <div>
        <button ref={at(2)}>Correo</button>
      </div>
      <span className="rule" ref={at(3)} />
      <div>
        <button ref={at(4)}>Datos</button>
      </div>
    </nav>
  );
}

const shown = (container: HTMLElement) => [...container.querySelectorAll<HTMLElement>('.rule')].map((r) => r.style.visibility !== 'hidden');

describe('the rules of a wrapping strip', () => {
  afterEach(cleanup);
  it.each([
    ['one row: both rules stand', [0, 0, 0, 0, 0], [true, true]],
    ['the last group wrapped: the rule left at the row end goes', [0, 0, 0, 0, 1], [true, false]],
    ['the rule wrapped with the last group: it goes from the row start', [0, 0, 0, 1, 1], [true, false]],
    ['every group on its own row', [0, 0, 1, 1, 2], [false, false]],
  ])('%s', (_, rows, expected) => {
    const { container } = render(<Strip rows={rows} />);
    expect(shown(container)).toEqual(expected);
  });
});
