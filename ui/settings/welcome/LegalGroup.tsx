// The privacy policy and the terms of service, each read in a dialog of its own.
import * as Dialog from '@radix-ui/react-dialog';
import { useState } from 'react';
import { Button } from '../../components/controls';
import { SettingsGroup, SettingsRow } from '../frame/layout';
import { useTexts } from '../port';
import { legalDocuments, type LegalDocument, type LegalDocumentId } from './legalDocuments';
import '../../organise/organise.css';
import './welcome.css';

/** A "yyyy-mm-dd" date written out in the language ("15 de diciembre de 2026"). */
export function writtenDate(day: string, language: string): string {
  const [y, m, d] = day.split('-').map(Number);
  const format = new Intl.DateTimeFormat(language === 'es' ? 'es-AR' : 'en-GB', { day: 'numeric', month: 'long', year: 'numeric', timeZone: 'UTC' });
  return format.format(Date.UTC(y, m - 1, d));
}

function LegalDialog({ doc, onClose }: { doc: LegalDocument; onClose(): void }) {
  const { t, language } = useTexts();
  return (
    <Dialog.Root open onOpenChange={(open) => !open && onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="org-modal__backdrop" />
        <Dialog.Content className="org-modal legal-dialog" data-legal-dialog>
          <Dialog.Title className="org-modal__title">{doc.title}</Dialog.Title>
          <Dialog.Description className="org-modal__hint">{t('settings.legalUpdated', { date: writtenDate(doc.updated, language) })}</Dialog.Description>
          <div className="legal-dialog__body" tabIndex={0}>
            <p>{doc.intro}</p>
            {doc.sections.map((section) => (
              <section key={section.heading}>
                <h4>{section.heading}</h4>
                {section.body.map((paragraph) => (
                  <p key={paragraph}>{paragraph}</p>
                ))}
              </section>
            ))}
          </div>
          <div className="org-modal__actions">
            <Dialog.Close asChild>
              <Button>{t('common.close')}</Button>
            </Dialog.Close>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

const rows: readonly { id: LegalDocumentId; hint: string }[] = [
  { id: 'privacy', hint: 'settings.privacyPolicyHint' },
  { id: 'terms', hint: 'settings.termsHint' },
];

export function LegalGroup() {
  const { t, language } = useTexts();
  const [reading, setReading] = useState<LegalDocumentId | null>(null);
  const docs = legalDocuments(language);
  return (
    <SettingsGroup label={t('settings.legal')} hint={t('settings.legalHint')}>
      {rows.map(({ id, hint }) => (
        <SettingsRow key={id} label={docs[id].title} hint={t(hint)}>
          <Button size="sm" onClick={() => setReading(id)} aria-label={`${t('settings.legalRead')}: ${docs[id].title}`}>
            {t('settings.legalRead')}
          </Button>
        </SettingsRow>
      ))}
      {reading && <LegalDialog doc={docs[reading]} onClose={() => setReading(null)} />}
    </SettingsGroup>
  );
}
