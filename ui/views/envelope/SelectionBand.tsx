import type { RefObject } from 'react';

/** The band's rectangle; hidden until a band runs. */
export function SelectionBand({ bandRef }: { bandRef: RefObject<HTMLDivElement | null> }) {
  return <div ref={bandRef} className="band" aria-hidden="true" />;
}
