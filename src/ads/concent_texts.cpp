#include "ads/concent_texts.h"

namespace aranea::ads {
namespace {

// Row i belongs to the enumerator with value i; the row comments are not checked by anything.
// Fields are filled by position in the order of the struct, where texto3 comes before texto2. All
// are string views, so swapped texts still compile. Adjacent literals join into one string and
// only a comma ends a field: a lost comma merges two texts, moves the later ones up by one and
// leaves NoSalir empty. Pieces of a split text carry their own space at the break, or two words
// would run together.
const ConcentTexts kTexts[kLenguas] = {
    // Ingles
    {"English", "English", "Personalize Your Experience ", "Accept", "No, thanks you",
     "Customize your advertising experience, by giving your consent, our partners, depending on your privacy "
     "settings, will collect data and use a unique identifier on your device to show you advertisements that may "
     "be of interest to you.",
     "By accepting, you confirm that you are over 15 years old.",
     "I will continue to see ads, but they may not be so relevant to my interests.", "Exit application?",
     "I have read and accept the terms of privacy", "Exit", "Cancel"},
    // Frances
    {"Français", "French", "Personnalisez votre expérience", "Accepter", "Non Merci",
     "Personnalisez votre expérience publicitaire : en donnant votre consentement, nos partenaires, selon vos "
     "paramètres de confidentialité, collecteront des données et utiliseront un identifiant unique sur votre "
     "appareil pour vous montrer des publicités susceptibles de vous intéresser.",
     "En acceptant, vous confirmez avoir plus de 15 ans.",
     "Je continuerai à voir des publicités, mais elles pourront être moins pertinentes pour mes centres d'intérêt.",
     "Quitter l'application?", "J'ai lu et j'accepte les conditions de confidentialité", "Sortie", "Annuler"},
    // Italiano
    {"Italiano", "Italian", "Personalizza la tua esperienza", "Accettare", "No Grazie",
     "Personalizza la tua esperienza pubblicitaria: dando il tuo consenso, i nostri partner, in base alle tue "
     "impostazioni sulla privacy, raccoglieranno dati e useranno un identificatore univoco sul tuo dispositivo per "
     "mostrarti annunci che potrebbero interessarti.",
     "Accettando, confermi di avere più di 15 anni.",
     "Continuerò a vedere annunci, ma potrebbero non essere così pertinenti ai miei interessi.",
     "Esci dall'applicazione?", "Ho letto e accetto i termini sulla privacy", "Uscita", "Annulla"},
    // Aleman
    {"Deutsch", "German", "Passen Sie Ihre Erfahrung an", "Akzeptieren", "Nein Danke",
     "Passen Sie Ihr Werbeerlebnis an: Wenn Sie Ihre Einwilligung geben, erheben unsere Partner je nach Ihren "
     "Datenschutzeinstellungen Daten und verwenden eine eindeutige Kennung auf Ihrem Gerät, um Ihnen Werbung zu "
     "zeigen, die Sie interessieren könnte.",
     "Mit der Annahme bestätigen Sie, dass Sie älter als 15 Jahre sind.",
     "Ich werde weiterhin Werbung sehen, aber sie ist möglicherweise nicht so relevant für meine Interessen.",
     "Beenden Sie die Anwendung?", "Ich habe die Datenschutzbestimmungen gelesen und akzeptiere sie", "Ausgang",
     "Stornieren"},
    // Bulgaria
    {"Български", "Bulgarian", "Персонализирайте своя опит", "приемам", "Не Благодаря",
     "Персонализирайте рекламното си изживяване: като дадете съгласието си, нашите партньори, в зависимост от "
     "настройките ви за поверителност, ще събират данни и ще използват уникален идентификатор на устройството ви, "
     "за да ви показват реклами, които може да ви интересуват.",
     "С приемането потвърждавате, че сте на възраст над 15 години.",
     "Ще продължа да виждам реклами, но те може да не са толкова съобразени с интересите ми.",
     "Излезте от приложението?", "Прочетох и приемам условията за поверителност", "изход", "Отказ"},
    // Grecia
    {"Ελληνικά", "Greek", "Προσαρμόστε την εμπειρία σας", "Αποδοχή", "Δεν ευχαριστώ",
     "Προσαρμόστε την εμπειρία σας με τις διαφημίσεις: δίνοντας τη συγκατάθεσή σας, οι συνεργάτες μας, ανάλογα με "
     "τις ρυθμίσεις απορρήτου σας, θα συλλέγουν δεδομένα και θα χρησιμοποιούν ένα μοναδικό αναγνωριστικό στη "
     "συσκευή σας για να σας δείχνουν διαφημίσεις που μπορεί να σας ενδιαφέρουν.",
     "Με την αποδοχή, επιβεβαιώνετε ότι είστε άνω των 15 ετών.",
     "Θα συνεχίσω να βλέπω διαφημίσεις, αλλά ίσως να μην είναι τόσο σχετικές με τα ενδιαφέροντά μου.",
     "Έξοδος από την εφαρμογή;", "Έχω διαβάσει και αποδέχομαι τους όρους απορρήτου", "Εξοδος", "Ματαίωση"},
    // espanol
    {"Español", "Spanish", "Personaliza tu experiencia", "Aceptar", "No Gracias",
     "Personaliza su experiencia publicitaria, al dar su consentimiento, nuestros socios, dependiendo de su "
     "configuración de privacidad, recopilarán datos y usará un identificador único en su dispositivo para "
     "mostrarle anuncios que pueden ser de su interés.",
     "Al aceptar, confirma que es mayor de 15 años.",
     "Seguiré viendo anuncios, pero pueden no ser tan relevantes para mis intereses.", "Salir de la Aplicación?",
     "He leído y acepto los términos de privacidad", "Salir", "Cancelar"},
    // portugal
    {"Português", "Portuguese", "Personalize sua experiência", "Aceitar", "Não obrigado",
     "Personalize sua experiência de publicidade: ao dar seu consentimento, nossos parceiros, dependendo de suas "
     "configurações de privacidade, coletarão dados e usarão um identificador único em seu dispositivo para "
     "mostrar anúncios que possam ser do seu interesse.",
     "Ao aceitar, você confirma que tem mais de 15 anos.",
     "Continuarei vendo anúncios, mas eles podem não ser tão relevantes para os meus interesses.",
     "Sair do aplicativo?", "Li e aceito os termos de privacidade", "Saída", "Cancelar"},
    // polonia
    {"Polski", "Polish", "Dostosuj swoje wrażenia", "Akceptuj", "Nie, dziękuję",
     "Dostosuj swoje doświadczenia z reklamami: jeśli wyrazisz zgodę, nasi partnerzy, w zależności od Twoich "
     "ustawień prywatności, będą zbierać dane i używać unikalnego identyfikatora na Twoim urządzeniu, aby "
     "wyświetlać Ci reklamy, które mogą Cię zainteresować.",
     "Akceptując, potwierdzasz, że masz więcej niż 15 lat.",
     "Nadal będę widzieć reklamy, ale mogą one nie być tak dopasowane do moich zainteresowań.",
     "Wyjdź z aplikacji?", "Przeczytałem i akceptuję warunki prywatności", "Wyjście", "Anuluj"},
    // Sueco
    {"Svenska", "Swedish", "Anpassa din upplevelse", "acceptera", "Nej tack",
     "Anpassa din annonsupplevelse: genom att ge ditt samtycke kommer våra partner, beroende på dina "
     "sekretessinställningar, att samla in data och använda en unik identifierare på din enhet för att visa dig "
     "annonser som kan intressera dig.",
     "Genom att acceptera bekräftar du att du är över 15 år.",
     "Jag kommer att fortsätta se annonser, men de kanske inte är lika relevanta för mina intressen.",
     "Avsluta ansökan?", "Jag har läst och accepterar sekretessvillkoren", "Utgång", "Annullera"},
    // Dinamarca
    {"Dansk", "Danish", "Tilpas din oplevelse", "acceptere", "Nej tak",
     "Tilpas din annonceoplevelse: ved at give dit samtykke vil vores partnere, afhængigt af dine "
     "privatlivsindstillinger, indsamle data og bruge et unikt id på din enhed til at vise dig annoncer, der kan "
     "være af interesse for dig.",
     "Ved at acceptere bekræfter du, at du er over 15 år.",
     "Jeg vil fortsat se annoncer, men de er måske ikke så relevante for mine interesser.",
     "Afslut ansøgningen?", "Jeg har læst og accepterer privatlivsvilkårene", "Afslut", "Afbestille"},
};

}  // namespace

// The row is returned by reference and its views point at string literals, so both stay valid for
// the whole run. Concent::poner copies each text into a std::string because the label owns its
// text.
const ConcentTexts& textos(Lengua l) {
    // The enumerators have no explicit values, so they count up from 0: Ingles is 0, espanol 6 and
    // Dinamarca 10. The number serves directly as the row index.
    const int i = int(l);
    // An enum variable can hold a number that has no enumerator, for example after a cast from an
    // integer. Such a value falls back to row 0, English, instead of reading outside the table: 10
    // gives the last row, while 11 and -1 both give row 0. The index is a signed int, so the lower
    // bound needs its own test.
    return kTexts[i >= 0 && i < kLenguas ? i : 0];
}

// The position in this list decides where a language's button stands: espanol at index 6 starts
// the third row of three. Reordering the list moves the buttons and needs the same change in the
// builder's handler array; textos is unaffected, because it goes by the enum value.
const std::array<Lengua, kLenguas>& lenguas() {
    // Built once, on the first call. The array type rejects too many entries but not too few: a
    // forgotten one would be filled with the value 0, which is Ingles, and the list would show a
    // second English button.
    static const std::array<Lengua, kLenguas> all = {Lengua::Ingles, Lengua::Frances, Lengua::Italiano,
                                                     Lengua::Aleman, Lengua::Bulgaria, Lengua::Grecia,
                                                     Lengua::espanol, Lengua::portugal, Lengua::polonia,
                                                     Lengua::Sueco, Lengua::Dinamarca};
    // Callers share this one list, and const keeps them from reordering it for each other.
    return all;
}

Lengua lengua_de(std::string_view device_language) {
    for (Lengua l : lenguas())
        if (textos(l).b_idioma == device_language) return l;
    return Lengua::Ingles;
}

}  // namespace aranea::ads
