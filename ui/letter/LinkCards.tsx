// The links found in the letter's text, opened in the system's browser.
import { openExternalUrl } from '../bridge/bridge';
import { hueOf } from '../shared/fnv';
import { useTexts } from '../views/port';
import type { LinkCard } from './links';

export function LinkCards({ links }: { links: readonly LinkCard[] }) {
  const { t } = useTexts();
  if (links.length === 0) return null;
  return (
    <section className="letter__section" data-testid="letter-links">
      <h3 className="letter__section-title">
        {t('mail.links')} · {links.length}
      </h3>
      <div className="letter__links">
        {links.map((link) => (
          <button key={link.url} type="button" className="letter__link" title={link.url} onClick={() => void openExternalUrl(link.url)}>
            <span className="letter__link-initial" style={{ background: `hsl(${hueOf(link.host)} 45% 42%)` }}>
              {link.host.charAt(0).toUpperCase()}
            </span>
            <span className="letter__link-host">{link.host}</span>
            <span className="letter__link-path">{link.path}</span>
          </button>
        ))}
      </div>
    </section>
  );
}
