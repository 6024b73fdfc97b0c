import { r, s, type RegionTable } from './region';

// Greece by regional unit, each at its seat (the Attica units and the islands at their main town), and Mount Athos.
export const greece: RegionTable = {
  GR: [
    // Attica
    r('Central Athens', 'Atenas Central', 37.9838, 23.7275),
    r('North Athens', 'Atenas Norte', 38.0503, 23.8067),
    r('West Athens', 'Atenas Occidental', 38.0154, 23.6916),
    r('South Athens', 'Atenas Sur', 37.9556, 23.7028),
    r('East Attica', 'Ática Oriental', 38.0, 23.8833),
    r('West Attica', 'Ática Occidental', 38.0414, 23.5425),
    r('Piraeus', 'El Pireo', 37.9429, 23.6469),
    r('Islands (Attica)', 'Islas (Ática)', 37.7467, 23.4283),
    // Central Greece
    r('Boeotia', 'Beocia', 38.4361, 22.875),
    r('Euboea', 'Eubea', 38.4636, 23.5994),
    r('Evrytania', 'Euritania', 38.9111, 21.7936),
    r('Phocis', 'Fócida', 38.5281, 22.3756),
    r('Phthiotis', 'Ftiótide', 38.9, 22.4333),
    // Central Macedonia
    r('Thessaloniki', 'Tesalónica', 40.6401, 22.9444),
    r('Imathia', 'Emacia', 40.5236, 22.2025),
    r('Kilkis', 'Kilkís', 40.9931, 22.875),
    r('Pella', 'Pela', 40.8, 22.05),
    s('Pieria', 40.2719, 22.5025),
    s('Serres', 41.0856, 23.5497),
    r('Chalkidiki', 'Calcídica', 40.3781, 23.4419),
    // Crete
    r('Chania', 'La Canea', 35.5138, 24.018),
    r('Heraklion', 'Heraclión', 35.3387, 25.1442),
    r('Lasithi', 'Lasithi', 35.19, 25.7164),
    r('Rethymno', 'Rétino', 35.3693, 24.4737),
    // Eastern Macedonia and Thrace
    s('Drama', 41.1528, 24.1472),
    s('Evros', 40.8457, 25.8735),
    r('Thasos', 'Tasos', 40.7797, 24.7097),
    s('Kavala', 40.9397, 24.4069),
    s('Xanthi', 41.1349, 24.888),
    r('Rhodope', 'Ródope', 41.1224, 25.4066),
    // Epirus
    s('Arta', 39.1606, 20.9853),
    r('Thesprotia', 'Tesprotia', 39.5036, 20.2653),
    r('Ioannina', 'Ioánina', 39.665, 20.8537),
    r('Preveza', 'Préveza', 38.9597, 20.7517),
    // Ionian Islands
    r('Corfu', 'Corfú', 39.6243, 19.9217),
    r('Ithaca', 'Ítaca', 38.3667, 20.7167),
    r('Kefalonia', 'Cefalonia', 38.1753, 20.4897),
    r('Lefkada', 'Léucade', 38.8333, 20.7069),
    r('Zakynthos', 'Zante', 37.7872, 20.8986),
    // North Aegean
    s('Lesbos', 39.1047, 26.5547),
    r('Ikaria', 'Icaria', 37.6167, 26.2833),
    s('Lemnos', 39.8775, 25.0622),
    s('Samos', 37.7547, 26.9767),
    r('Chios', 'Quíos', 38.3681, 26.1358),
    // Peloponnese
    s('Arcadia', 37.5105, 22.3723),
    r('Argolis', 'Argólida', 37.5675, 22.8017),
    r('Corinthia', 'Corintia', 37.9386, 22.9322),
    s('Laconia', 37.0736, 22.4297),
    r('Messenia', 'Mesenia', 37.0389, 22.1142),
    // South Aegean
    s('Andros', 37.8414, 24.9367),
    r('Thira', 'Santorini', 36.4167, 25.4333),
    r('Kalymnos', 'Kálimnos', 36.95, 26.9833),
    r('Karpathos', 'Kárpatos', 35.5075, 27.2133),
    r('Kea-Kythnos', 'Ceos-Citnos', 37.6653, 24.3139),
    r('Kos', 'Cos', 36.8933, 27.2878),
    s('Milos', 36.7439, 24.4231),
    r('Mykonos', 'Miconos', 37.4467, 25.3289),
    s('Naxos', 37.1036, 25.3767),
    s('Paros', 37.0853, 25.1486),
    r('Rhodes', 'Rodas', 36.4341, 28.2176),
    r('Syros', 'Siros', 37.4446, 24.9425),
    s('Tinos', 37.5383, 25.1622),
    // Thessaly
    s('Karditsa', 39.365, 21.9214),
    r('Larissa', 'Larisa', 39.639, 22.4191),
    s('Magnesia', 39.3622, 22.9425),
    s('Trikala', 39.5556, 21.7675),
    r('Sporades', 'Espóradas', 39.1211, 23.7272),
    // Western Greece
    r('Aetolia-Acarnania', 'Etolia-Acarnania', 38.3686, 21.4306),
    r('Achaea', 'Acaya', 38.2466, 21.7346),
    r('Elis', 'Élide', 37.675, 21.4417),
    // Western Macedonia
    s('Grevena', 40.0847, 21.4272),
    r('Kastoria', 'Kastoriá', 40.5192, 21.2686),
    s('Kozani', 40.3007, 21.7887),
    r('Florina', 'Flórina', 40.7814, 21.4097),
    r('Mount Athos', 'Monte Athos', 40.2553, 24.2464),
  ],
};
