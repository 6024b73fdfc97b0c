// The boxes page: the boxes of each account and the shared ones, each section with
// its own field to make a box there.
import { useState } from 'react';
import { Button, TextInput } from '../../components/controls';
import { boxCounts, randomLabelStyle } from '../../model/boxes';
import { boxSections, type BoxSection } from '../../model/boxSections';
import { showToast, useOrganise, useOrganiseApi, useTexts } from '../port';
import { BoxCard } from './BoxCard';
import '../organise.css';
import './boxes.css';

function SectionOfBoxes({ section, counts }: { section: BoxSection; counts: Map<string, { total: number }> }) {
  const { t } = useTexts();
  const api = useOrganiseApi();
  const [name, setName] = useState('');
  const title = section.account ? section.account.name : t('boxes.shared');
  const create = () => {
    if (!name.trim()) return;
    api.getState().createBox(name, 'kraft', { width: 1400, left: 0, right: 0 }, randomLabelStyle(), section.accountId);
    setName('');
    showToast({ tone: 'success', title: t('box.created'), description: title });
  };
  return (
    <section className="org-card" data-box-section={section.accountId || 'shared'} aria-label={title}>
      <header className="org-box-section__head">
        {section.account && <span className="settings-dot" style={{ backgroundColor: section.account.color }} aria-hidden="true" />}
        <strong>{title}</strong>
        {section.account && <span className="org-hint">{section.account.email}</span>}
        {section.account && <span className="org-hint">{t('boxes.inAccount', { n: section.boxes.length })}</span>}
      </header>
      <div className="org-boxes">
        {section.boxes.map((box) => (
          <BoxCard key={box.id} box={box} count={counts.get(box.id)?.total ?? 0} />
        ))}
      </div>
      <div className="settings-inline">
        <TextInput
          value={name}
          placeholder={t('boxes.namePlaceholder')}
          aria-label={`${t('boxes.namePlaceholder')} · ${title}`}
          onChange={(e) => setName(e.target.value)}
          onKeyDown={(e) => e.key === 'Enter' && create()}
        />
        <Button size="sm" disabled={!name.trim()} onClick={create}>
          {t('boxes.createHere')}
        </Button>
      </div>
    </section>
  );
}

export function BoxesAdmin() {
  const { t } = useTexts();
  const mailbox = useOrganise((s) => s.mailbox);
  if (!mailbox) return null;
  const boxes = mailbox.boxes ?? [];
  const counts = boxCounts(mailbox);
  return (
    <main className="org-page" data-boxes-page>
      <header className="org-page__head">
        <div>
          <h1>{t('boxes.title')}</h1>
          <p className="org-hint">{t('boxes.subtitle')}</p>
        </div>
        <span className="org-hint">{boxes.length === 1 ? t('boxes.totalOne') : t('boxes.total', { n: boxes.length })}</span>
      </header>
      {boxes.length === 0 && (
        <p className="org-hint" data-boxes-empty>
          <strong>{t('boxes.empty')}</strong> {t('boxes.emptyHint')}
        </p>
      )}
      {boxSections(mailbox).map((section) => (
        <SectionOfBoxes key={section.accountId || 'shared'} section={section} counts={counts} />
      ))}
    </main>
  );
}
