// The links found in the letter's text, opened in the system's browser.
import { hueOf } from '../shared/fnv';
import { LinkChip } from '../views/chips/LinkChip';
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
          <LinkChip key={link.url} link={{ ...link, hue: hueOf(link.host) }} size="md" />
        ))}
      </div>
    </section>
  );
}
