import { ArrowUpRight } from 'lucide-react';
import type { MouseEvent } from 'react';
import { openExternalUrl } from '../../bridge/bridge';
import { cx } from '../../theme/colors';
import './chips.css';

export interface ChipLink {
  url: string;
  host: string;
  path: string;
  hue: number;
}

export type LinkChipSize = 'xs' | 'sm' | 'md';

/** The gradient behind a link's initial. */
export function linkGradient(hue: number): string {
  return `linear-gradient(135deg, hsl(${hue} 58% 46%), hsl(${hue + 36} 54% 32%))`;
}

/** One link, named by its host; a click hands it to the system's browser. */
export function LinkChip({ link, size }: { link: ChipLink; size: LinkChipSize }) {
  const open = (e: MouseEvent) => {
    // inside an envelope or a card: the click opens the link, not what it sits on
    e.stopPropagation();
    void openExternalUrl(link.url);
  };
  return (
    <button type="button" className={cx('chip', 'link-chip', `chip--${size}`)} title={link.url} data-link-chip={link.url} onClick={open}>
      <span className="chip__badge" style={{ background: linkGradient(link.hue) }} aria-hidden="true">
        {link.host.charAt(0).toUpperCase()}
      </span>
      <span className="chip__name">{link.host}</span>
      {size === 'md' && (
        <>
          {link.path && <span className="chip__path">{link.path}</span>}
          <ArrowUpRight size={14} className="chip__arrow" aria-hidden="true" />
        </>
      )}
    </button>
  );
}
