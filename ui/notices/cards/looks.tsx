// The drawings around a card's sheet, one per look; they never take a click.
import type { NoticeStyle } from '../notice';

function Mailbox({ tone }: { tone: 'brass' | 'grey' }) {
  const body = tone === 'grey' ? '#8d9198' : 'var(--brass)';
  const post = tone === 'grey' ? '#6e737b' : 'color-mix(in oklab, var(--brass) 80%, black)';
  return (
    <svg className="notice-look__mailbox" viewBox="0 0 48 56" width="48" height="56" aria-hidden="true">
      <rect x="21" y="30" width="6" height="26" fill={post} />
      <path d="M6 14a10 10 0 0 1 10-10h16a10 10 0 0 1 10 10v18H6z" fill={body} />
      <rect x="10" y="20" width="20" height="3" rx="1.5" fill="rgba(0,0,0,.35)" />
      <g className="notice-look__letters">
        <rect x="12" y="6" width="12" height="8" fill="#fff" stroke="#ccc" />
        <rect x="16" y="4" width="12" height="8" fill="#fff" stroke="#ccc" />
        <rect x="20" y="2" width="12" height="8" fill="#fff" stroke="#ccc" />
      </g>
      <g className="notice-look__flag">
        <rect x="40" y="10" width="3" height="18" fill="var(--notice-wax)" />
        <rect x="40" y="10" width="8" height="6" fill="var(--notice-wax)" />
      </g>
    </svg>
  );
}

export function CardLook({ style, mailbox }: { style: NoticeStyle['style']; mailbox: 'brass' | 'grey'; paper: string }) {
  switch (style) {
    case 'envelope':
      return (
        <div className="notice-look notice-look--envelope" aria-hidden="true">
          <div className="notice-look__flap">
            <span className="notice-look__seal" />
          </div>
        </div>
      );
    case 'mailbox':
      return (
        <div className="notice-look notice-look--mailbox" aria-hidden="true">
          <Mailbox tone={mailbox} />
        </div>
      );
    case 'ball':
      return (
        <div className="notice-look notice-look--ball" aria-hidden="true">
          <span className="notice-look__crease notice-look__crease--a" />
          <span className="notice-look__crease notice-look__crease--b" />
          <span className="notice-look__crease notice-look__crease--c" />
        </div>
      );
    case 'folded':
      return (
        <div className="notice-look notice-look--folded" aria-hidden="true">
          <span className="notice-look__fold notice-look__fold--one" />
          <span className="notice-look__fold notice-look__fold--two" />
        </div>
      );
    case 'stamp':
      return (
        <div className="notice-look notice-look--stamp" aria-hidden="true">
          <div className="notice-look__back-flap">
            <span className="notice-look__wax-dot" />
          </div>
          <span className="notice-look__postmark">NEW</span>
        </div>
      );
    case 'minimal':
      return (
        <div className="notice-look notice-look--minimal" aria-hidden="true">
          <span className="notice-look__pole" />
          <span className="notice-look__pennant" />
        </div>
      );
    default:
      return null;
  }
}
